// The query library's calls against the running daemon, and its failures
// when there is no daemon or it does not answer.
#include "platform/pavo/tests/fixture.h"
#include "platform/pavo/wire/wire.h"
#include "qerlquery.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pavotest {
namespace {

using QueryTest = DaemonTest;

// A list's nodes as "name=value" words ("name=NULL" for a null value).
std::string list_text(const query_pv* node) {
    // Names must not be null here, while a null value is spelled out so that it can be told from
    // an empty one.
    std::string out;
    for (const query_pv* p = node; p; p = p->next_prop)
        out += std::string(out.empty() ? "" : " ") + p->name + "=" + (p->value ? p->value : "NULL");
    return out;
}

std::string grid_text(const query_pv* grid) {
    std::string out;
    // Each row goes through list_text from its head, so the name node shows as the first word in
    // the brackets.
    for (const query_pv* row = grid; row; row = row->next_row) out += "[" + list_text(row) + "]";
    return out;
}

// Owns a result for the length of one expression: as a temporary it is destroyed after the
// comparison has taken its text. A null node is fine and reads as an empty text, so a failed call
// shows up as a mismatch.
struct Pv {
    query_pv* node;
    explicit Pv(query_pv* n) : node(n) {}
    ~Pv() { qerlquery_destroy_pv(node); }
    std::string list() const { return list_text(node); }
    std::string grid() const { return grid_text(node); }
};

TEST_F(QueryTest, GridReads) {
    query_pv* wanted = qerlquery_new_pv("ssid", nullptr, nullptr);
    // The returned pointer can be dropped because the node is now linked behind wanted and is
    // freed with it.
    qerlquery_new_pv("status", nullptr, wanted);
    query_pv* where = qerlquery_new_pv_solo("type", "service-set");
    // The library only reads both lists, so they stay the test's own and wanted can be used again
    // below. The where filters on type, which is not among the properties asked for.
    EXPECT_EQ(Pv(qerlquery_get_grid("interface", nullptr, wanted, where, 1)).grid(),
              "[name=wlan0 ssid=one status=up][name=wlan1 ssid=two status=up]");
    EXPECT_EQ(Pv(qerlquery_get_grid("basic-rate", nullptr, nullptr, nullptr, 1)).grid(),
              "[name=wlan0 rate=1][name=wlan0 rate=2][name=wlan1 rate=6]");
    EXPECT_EQ(Pv(qerlquery_get_grid("basic-rate", "wlan1", nullptr, nullptr, 1)).grid(), "[name=wlan1 rate=6]");
    // The file is written while the daemon is running, and the read passes flag 0, which adds the
    // refresh attribute to the statement. The object has no name attribute, hence name=NULL.
    testsupport::write_file(root() + "/proc/aps", "00:11:22:33:44:55 alpha\n");
    EXPECT_EQ(Pv(qerlquery_get_grid("detected-ap", nullptr, nullptr, nullptr, 0)).grid(),
              "[name=NULL mac=00:11:22:33:44:55 ssid=alpha]");
    // A refused class gives null rather than an empty grid, so there is nothing to free.
    EXPECT_EQ(qerlquery_get_grid("no-such-class", nullptr, nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(qerlquery_get_grid("interface", nullptr, nullptr, wanted, 1), nullptr);  // where on a name "ssid" of null value: no match
    qerlquery_destroy_pv(wanted);
    qerlquery_destroy_pv(where);
}

TEST_F(QueryTest, PropertyReads) {
    EXPECT_EQ(Pv(qerlquery_get_pv("radio", "wlan1", "mode")).list(), "mode=11a");
    EXPECT_EQ(Pv(qerlquery_get_pv("host", nullptr, "id")).list(), "id=ap");
    // The instance has two values for the property, and each comes back as its own node in one
    // list.
    EXPECT_EQ(Pv(qerlquery_get_pv("basic-rate", "wlan0", "rate")).list(), "rate=1 rate=2");
    EXPECT_EQ(Pv(qerlquery_get_pv("interface", "wlan0", "ssid")).list(), "ssid=one");
    EXPECT_EQ(qerlquery_get_pv("radio", "wlan9", "mode"), nullptr);
    EXPECT_EQ(qerlquery_get_pv("radio", "wlan0", "manufacturer-oui"), nullptr);
    // The space fails the element name check, so no statement is sent.
    EXPECT_EQ(qerlquery_get_pv("radio", "wlan0", "bad name"), nullptr);
    query_pv* radio = qerlquery_new_pv_solo("radio", "wlan1");
    // The instance name and the where apply together: vap0, and of those the one whose radio is
    // wlan1.
    EXPECT_EQ(Pv(qerlquery_get_pv_q("vap", "vap0", "status", radio)).list(), "status=down");
    qerlquery_destroy_pv(radio);
}

TEST_F(QueryTest, Writes) {
    query_pv* value = qerlquery_new_pv_solo("mode", "g");
    // Success needs a counter above 0 as well as rc 0, so this also shows that an object was
    // written.
    EXPECT_EQ(qerlquery_set_pv("radio", "wlan0", value, nullptr), 0);
    EXPECT_EQ(qerlquery_set_pv("radio", "wlan9", value, nullptr), 1);
    qerlquery_destroy_pv(value);
    EXPECT_EQ(Pv(qerlquery_get_pv("radio", "wlan0", "mode")).list(), "mode=g");

    query_pv* bad = qerlquery_new_pv_solo("status", "sideways");
    EXPECT_EQ(qerlquery_set_pv("radio", "wlan0", bad, nullptr), 1);
    qerlquery_destroy_pv(bad);

    // A module may build its list itself: {name, value, no next row, no next property}.
    char name[] = "status";
    char text[] = "up";
    // This node and its texts live on the stack, so it must not be given to qerlquery_destroy_pv,
    // which would call free on them. The library takes the list as const and copies it into the
    // statement.
    query_pv own{name, text, nullptr, nullptr};
    query_pv* radio = qerlquery_new_pv_solo("radio", "wlan1");
    EXPECT_EQ(qerlquery_set_pv("vap", "vap0", &own, radio), 0);
    EXPECT_EQ(Pv(qerlquery_get_pv_q("vap", "vap0", "status", radio)).list(), "status=up");
    qerlquery_destroy_pv(radio);

    // Named instance without values; group member with one value.
    EXPECT_EQ(qerlquery_insert_pv("known-ap-config", "00:11:22:33:44:55", nullptr), 0);
    // The same insert again is a failure, because the instance now exists.
    EXPECT_EQ(qerlquery_insert_pv("known-ap-config", "00:11:22:33:44:55", nullptr), 1);
    query_pv* mac = qerlquery_new_pv_solo("mac", "66:77:88:99:aa:bb");
    EXPECT_EQ(qerlquery_insert_pv("mac-acl", "acceptList0", mac), 0);
    EXPECT_EQ(Pv(qerlquery_get_grid("mac-acl", nullptr, nullptr, nullptr, 1)).grid(),
              "[name=acceptList0 mac=66:77:88:99:aa:bb]");
    // The list that served as values for the insert is the where here, so the member is picked by
    // its mac.
    EXPECT_EQ(qerlquery_delete_pv("mac-acl", "acceptList0", mac), 0);
    // The member is already gone, so nothing is deleted and the call reports 1.
    EXPECT_EQ(qerlquery_delete_pv("mac-acl", "acceptList0", mac), 1);
    qerlquery_destroy_pv(mac);
    EXPECT_EQ(qerlquery_delete_pv("known-ap-config", "00:11:22:33:44:55", nullptr), 0);
    // An empty result and a failed read look alike to the caller: both are null.
    EXPECT_EQ(qerlquery_get_grid("known-ap-config", nullptr, nullptr, nullptr, 1), nullptr);

    // Texts that XML must escape, and names it cannot carry.
    query_pv* id = qerlquery_new_pv_solo("id", "<a & \"b\">");
    // The value holds all the characters that matter in markup and must come back unchanged,
    // through the escaping on the way out and the parsing of the reply.
    EXPECT_EQ(qerlquery_set_pv("host", nullptr, id, nullptr), 0);
    EXPECT_EQ(Pv(qerlquery_get_pv("host", nullptr, "id")).list(), "id=<a & \"b\">");
    qerlquery_destroy_pv(id);
    // Values are escaped but names are not, so a name that would close its own tag has to be
    // turned down.
    query_pv* injected = qerlquery_new_pv_solo("id><x", "1");
    EXPECT_EQ(qerlquery_set_pv("host", nullptr, injected, nullptr), 1);
    qerlquery_destroy_pv(injected);
    EXPECT_EQ(qerlquery_set_pv("host\"", nullptr, nullptr, nullptr), 1);
}

TEST_F(QueryTest, NodesAndTheirOwnership) {
    query_pv* first = qerlquery_new_pv("a", "1", nullptr);
    query_pv* third = qerlquery_new_pv("c", nullptr, first);
    qerlquery_new_pv("b", "2", first);  // goes between a and c
    EXPECT_EQ(list_text(first), "a=1 b=2 c=NULL");
    // Inserting b moved the link of a and gave b the old one; c is still the end of the list.
    EXPECT_EQ(third->next_prop, nullptr);
    // Gives the list a second row, so that the destroy call below also has to follow next_row.
    first->next_row = qerlquery_new_pv_solo("name", "row2");
    // A module appends to a row of a grid.
    query_pv* grid = qerlquery_get_grid("radio", nullptr, nullptr, nullptr, 1);
    ASSERT_NE(grid, nullptr);
    query_pv* last = grid;
    while (last->next_prop) last = last->next_prop;
    // The node is found through last and belongs to the grid from now on, so the one destroy call
    // covers it.
    qerlquery_new_pv("Snmp_Index", "1", last);
    EXPECT_EQ(std::string(last->next_prop->name), "Snmp_Index");
    qerlquery_destroy_pv(grid);
    qerlquery_destroy_pv(first);
    qerlquery_destroy_one_pv(qerlquery_new_pv_solo("x", "y"));
    qerlquery_destroy_pv(nullptr);
    qerlquery_destroy_one_pv(nullptr);
}

TEST_F(QueryTest, ReconnectsAfterTheDaemonRestarted) {
    EXPECT_EQ(Pv(qerlquery_get_pv("host", nullptr, "id")).list(), "id=ap");
    // The first read may leave a connection open to the old daemon. The read after the restart has
    // to succeed without the caller doing anything about it.
    daemon_->stop();
    start();
    EXPECT_EQ(Pv(qerlquery_get_pv("host", nullptr, "id")).list(), "id=ap");
}

TEST_F(QueryTest, SixteenClientsWritingInParallelLoseNothing) {
    constexpr int kClients = 16;
    constexpr int kWrites = 200;
    // Each client its own process and connection; each write a transaction
    // of an update of the client's own instance and an insert of a member.
    std::string setup;
    for (int c = 0; c < kClients; ++c)
        setup += "<insert><snmp-group name=\"c" + std::to_string(c) + "\"><read-view>none</read-view></snmp-group></insert>";
    // All groups must exist before the clients start, since an update of a missing instance would
    // write nothing.
    ASSERT_EQ(rc_of(q("<write-transaction>" + setup + "</write-transaction>")), 0);
    std::vector<pid_t> children;
    for (int c = 0; c < kClients; ++c) {
        pid_t pid = fork();
        if (pid == 0) {
            // A failed expectation in a forked child would not reach the parent's test result, so
            // the child counts its failures and reports them through its exit status.
            int failures = 0;
            for (int w = 0; w < kWrites; ++w) {
                std::string doc = "<?xml version=\"1.0\"?><qerl><write-transaction><update><snmp-group name=\"c" +
                                  std::to_string(c) + "\"><read-view>w" + std::to_string(w) + "</read-view></snmp-group>"
                                  "</update><insert><bridge-port name=\"c" + std::to_string(c) + "\"><interface>p" +
                                  std::to_string(w) + "</interface></bridge-port></insert></write-transaction></qerl>";
                char* result = nullptr;
                int length = 0;
                // strstr runs only when the call returned 0, so it is not handed the null result
                // of a failed call. The free below accepts null.
                if (qerlquery_qerl_eval(doc.c_str(), &result, &length) != 0 || !std::strstr(result, "<rc>0</rc>"))
                    ++failures;
                std::free(result);
            }
            // Leaves without running exit handlers or returning into the test, which would tear
            // down the parent's fixture from the child.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal counts as a failure too, not just one with a non-zero status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int c = 0; c < kClients; ++c) {
        std::string group = "c" + std::to_string(c);
        // Writes run from w0 to w199, so the last one must be the value that stays.
        EXPECT_EQ(Pv(qerlquery_get_pv("snmp-group", group.c_str(), "read-view")).list(), "read-view=w199");
        Pv members(qerlquery_get_pv("bridge-port", group.c_str(), "interface"));
        std::string expected;
        // Builds interface=p0 to interface=p199 in order. A lost, doubled or reordered insert from
        // any client makes the texts differ.
        for (int w = 0; w < kWrites; ++w) expected += std::string(w ? " " : "") + "interface=p" + std::to_string(w);
        EXPECT_EQ(members.list(), expected) << group;
    }
}

TEST(QueryWithoutDaemon, FailsAtOnce) {
    testsupport::TempDir dir;
    // The device root is an empty directory, so there is no socket to connect to.
    testsupport::ScopedEnv root("DEVICE_ROOT", dir.path());
    auto start = std::chrono::steady_clock::now();
    // The outputs start with values that are not null and 0, to show that the failing call resets
    // them. The pointer is never followed.
    char* result = reinterpret_cast<char*>(1);
    int length = 5;
    EXPECT_EQ(qerlquery_qerl_eval("<?xml version=\"1.0\"?><get_conf/>", &result, &length), 1);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(qerlquery_get_pv("host", nullptr, "id"), nullptr);
    query_pv* v = qerlquery_new_pv_solo("id", "x");
    EXPECT_EQ(qerlquery_set_pv("host", nullptr, v, nullptr), 1);
    qerlquery_destroy_pv(v);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(QueryWithoutDaemon, AStuckDaemonIsATimeOut) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv root("DEVICE_ROOT", dir.path());
    testsupport::ScopedEnv timeout("QERLQUERY_TIMEOUT", "0.3");
    testsupport::make_dirs(dir.path() + "/var/run");
    // Listens, never accepts, never answers.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = dir.path() + "/var/run/pavo.socket";
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The system completes connections into the listen queue without an accept, so the client does
    // connect and the time runs out while it waits for an answer.
    ASSERT_EQ(listen(fd, 4), 0);
    auto start = std::chrono::steady_clock::now();
    char* result = nullptr;
    int length = 0;
    EXPECT_EQ(qerlquery_qerl_eval("<?xml version=\"1.0\"?><get_conf/>", &result, &length), 1);
    auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the call really waited for its 0.3 seconds, with 50 ms of slack;
    // the upper one that the setting was used and the wait ended.
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::seconds(3));
    close(fd);
}

// A kept connection that the daemon closes just as the next request goes
// out (it makes room at its connection limit, or the idle time-out struck)
// carries a request the daemon never read: the library asks again, once, on
// a new connection. A new connection closed unanswered is a failure.
TEST(QueryWithoutDaemon, AKeptConnectionClosedUnreadIsAskedAgain) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv root("DEVICE_ROOT", dir.path());
    testsupport::ScopedEnv timeout("QERLQUERY_TIMEOUT", "5");
    testsupport::make_dirs(dir.path() + "/var/run");
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = dir.path() + "/var/run/pavo.socket";
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The socket listens before the thread starts, so the client's first connect cannot come too
    // early.
    ASSERT_EQ(listen(listener, 4), 0);
    const std::string answer = "<qerl_result><rc>0</rc><counter>0</counter><dataset/></qerl_result>";
    // Counts the requests the daemon side has read. The thread writes it and the test reads it
    // after the join, so it needs no lock.
    int evaluated = 0;
    // First connection: answers one request, then closes with the next one
    // unread. Second: answers one. Third: closes at once.
    std::thread daemon([&] {
        auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(5); };
        std::string request;
        int first = accept(listener, nullptr, nullptr);
        if (pavo::wire::receive_frame(first, &request, pavo::wire::kMaxRequest, deadline()) == pavo::wire::IoResult::ok) {
            ++evaluated;
            pavo::wire::send_frame(first, answer, deadline());
        }
        pollfd p{first, POLLIN, 0};
        // Waits until the second request has arrived, then closes without reading it. Closing
        // earlier could let the client notice before it sends, which is a different case.
        poll(&p, 1, 5000);
        close(first);
        // Serves the repeated request: the client's second call ends up here after the first
        // connection was closed on it.
        int second = accept(listener, nullptr, nullptr);
        if (pavo::wire::receive_frame(second, &request, pavo::wire::kMaxRequest, deadline()) == pavo::wire::IoResult::ok) {
            ++evaluated;
            pavo::wire::send_frame(second, answer, deadline());
        }
        close(second);
        close(accept(listener, nullptr, nullptr));
    });
    char* result = nullptr;
    int length = 0;
    EXPECT_EQ(qerlquery_qerl_eval("<?xml version=\"1.0\"?><get_conf/>", &result, &length), 0);
    std::free(result);
    result = nullptr;
    EXPECT_EQ(qerlquery_qerl_eval("<?xml version=\"1.0\"?><get_conf/>", &result, &length), 0);
    // The evaluation call returns the reply's text as sent, so it is compared whole.
    EXPECT_EQ(result ? std::string(result) : "", answer);
    std::free(result);
    result = nullptr;
    // The second connection was closed after its answer: the next request
    // goes out on a new connection, and its close is a failure.
    EXPECT_EQ(qerlquery_qerl_eval("<?xml version=\"1.0\"?><get_conf/>", &result, &length), 1);
    // The join comes before the count is read and before the listener, which the thread uses, is
    // closed.
    daemon.join();
    // Three calls were made but two requests read: the first call's, and the second call's on its
    // new connection. The one left unread on the first connection was not evaluated twice.
    EXPECT_EQ(evaluated, 2);
    close(listener);
}

}  // namespace
}  // namespace pavotest
