/* SNMP figures from inside one client process, so no client start-up hides
 * the agent's own cost (all against 127.0.0.1:PORT, SNMPv2c):
 *   snmp_bench PORT bulk OID-A OID-B BLOCKS
 *       GETBULK walks (10 repetitions a request) of the two subtrees in
 *       alternating blocks of five; prints the varbinds of a walk of each,
 *       the median microseconds per varbind of each, and their ratio A/B.
 *   snmp_bench PORT getnext|getbulk OID
 *       one GETNEXT walk, as snmpwalk makes it, or one GETBULK walk;
 *       prints varbinds and ms.
 *   snmp_bench PORT set OID SECONDS
 *       INTEGER SETs (community "private", values 101 and 102 in turn) sent
 *       back to back, each as soon as the last was answered, for SECONDS
 *       or until SIGTERM; prints the SETs answered and the median ms of one. */
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static volatile sig_atomic_t stopped;
static void stop(int signal) { (void)signal; stopped = 1; }

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int cmp(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

static netsnmp_session *open_session(const char *port, const char *community) {
    static char peer[64];
    netsnmp_session s;
    snmp_sess_init(&s);
    snprintf(peer, sizeof peer, "udp:127.0.0.1:%s", port);
    s.peername = peer;
    s.version = SNMP_VERSION_2c;
    s.community = (u_char *)community;
    s.community_len = strlen(community);
    s.timeout = 5000000;
    s.retries = 0;
    netsnmp_session *ss = snmp_open(&s);
    if (!ss) { snmp_perror("snmp_open"); exit(1); }
    return ss;
}

static size_t parse(const char *text, oid *out) {
    size_t len = MAX_OID_LEN;
    if (!read_objid(text, out, &len)) { fprintf(stderr, "bad OID %s\n", text); exit(2); }
    return len;
}

/* One walk of the subtree under root; returns the varbinds it held. */
static int walk(netsnmp_session *ss, const oid *root, size_t root_len, int command) {
    oid name[MAX_OID_LEN];
    size_t name_len = root_len;
    memcpy(name, root, root_len * sizeof(oid));
    int count = 0;
    for (;;) {
        netsnmp_pdu *pdu = snmp_pdu_create(command), *response = NULL;
        if (command == SNMP_MSG_GETBULK) { pdu->non_repeaters = 0; pdu->max_repetitions = 10; }
        snmp_add_null_var(pdu, name, name_len);
        if (snmp_synch_response(ss, pdu, &response) != STAT_SUCCESS || response->errstat != SNMP_ERR_NOERROR) {
            fprintf(stderr, "the walk failed after %d varbinds\n", count);
            exit(1);
        }
        int done = 0;
        for (netsnmp_variable_list *v = response->variables; v; v = v->next_variable) {
            if (v->type == SNMP_ENDOFMIBVIEW || v->name_length < root_len ||
                memcmp(v->name, root, root_len * sizeof(oid)) != 0) { done = 1; break; }
            ++count;
            memcpy(name, v->name, v->name_length * sizeof(oid));
            name_len = v->name_length;
        }
        snmp_free_pdu(response);
        if (done) return count;
    }
}

int main(int argc, char **argv) {
    if (argc < 4) { fprintf(stderr, "usage: see the head of snmp_bench.c\n"); return 2; }
    setenv("MIBS", "", 1);  /* numeric OIDs only: no MIB files read */
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    init_snmp("snmp_bench");
    const char *port = argv[1], *mode = argv[2];
    oid a[MAX_OID_LEN], b[MAX_OID_LEN];
    if (strcmp(mode, "bulk") == 0 && argc == 6) {
        size_t al = parse(argv[3], a), bl = parse(argv[4], b);
        int blocks = atoi(argv[5]);
        netsnmp_session *ss = open_session(port, "public");
        int na = walk(ss, a, al, SNMP_MSG_GETBULK), nb = walk(ss, b, bl, SNMP_MSG_GETBULK);
        if (na == 0 || nb == 0 || blocks < 1) { fprintf(stderr, "an empty subtree\n"); return 1; }
        double *ta = calloc(blocks * 5, sizeof *ta), *tb = calloc(blocks * 5, sizeof *tb);
        for (int k = 0; k < blocks; ++k) {
            for (int i = 0; i < 5; ++i) {
                double t = now_ms();
                walk(ss, a, al, SNMP_MSG_GETBULK);
                ta[k * 5 + i] = (now_ms() - t) * 1e3 / na;
            }
            for (int i = 0; i < 5; ++i) {
                double t = now_ms();
                walk(ss, b, bl, SNMP_MSG_GETBULK);
                tb[k * 5 + i] = (now_ms() - t) * 1e3 / nb;
            }
        }
        qsort(ta, blocks * 5, sizeof *ta, cmp);
        qsort(tb, blocks * 5, sizeof *tb, cmp);
        double ma = ta[blocks * 5 / 2], mb = tb[blocks * 5 / 2];
        printf("%d %d %.2f %.2f %.3f\n", na, nb, ma, mb, ma / mb);
    } else if ((strcmp(mode, "getnext") == 0 || strcmp(mode, "getbulk") == 0) && argc == 4) {
        size_t al = parse(argv[3], a);
        netsnmp_session *ss = open_session(port, "public");
        double t = now_ms();
        int n = walk(ss, a, al, strcmp(mode, "getnext") == 0 ? SNMP_MSG_GETNEXT : SNMP_MSG_GETBULK);
        printf("%d %.0f\n", n, now_ms() - t);
    } else if (strcmp(mode, "set") == 0 && argc == 5) {
        size_t al = parse(argv[3], a);
        double seconds = atof(argv[4]);
        netsnmp_session *ss = open_session(port, "private");
        size_t cap = 1 << 16, n = 0;
        double *each = calloc(cap, sizeof *each), end = now_ms() + seconds * 1e3;
        signal(SIGTERM, stop);
        while (!stopped && now_ms() < end && n < cap) {
            netsnmp_pdu *pdu = snmp_pdu_create(SNMP_MSG_SET), *response = NULL;
            snmp_add_var(pdu, a, al, 'i', n % 2 ? "102" : "101");
            double t = now_ms();
            int status = snmp_synch_response(ss, pdu, &response);
            if (status == STAT_SUCCESS && response->errstat == SNMP_ERR_NOERROR) each[n++] = now_ms() - t;
            if (response) snmp_free_pdu(response);
        }
        qsort(each, n, sizeof *each, cmp);
        printf("%zu %.2f\n", n, n ? each[n / 2] : 0.0);
    } else {
        fprintf(stderr, "usage: see the head of snmp_bench.c\n");
        return 2;
    }
    return 0;
}
