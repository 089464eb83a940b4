// qerl: evaluates a QERL document against the device model and prints the
// result.
//
//   qerl '<select><radio properties="all"/></select>'
//   echo '<?xml version="1.0"?><get_conf/>' | qerl
//
// A text that is not a whole document (no "<?xml", "<qerl" or "<get_conf"
// at its start) is taken as statements and wrapped into <qerl>. Exit status:
// 0 when rc is 0, 1 when the model refused the request, 2 when the daemon
// could not be reached.
#include "qerlquery.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    std::string document;
    if (argc > 2) {
        std::fprintf(stderr, "usage: qerl [document]   (or the document on standard input)\n");
        return 2;
    }
    if (argc == 2) document = argv[1];
    else document.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    size_t start = document.find_first_not_of(" \t\r\n");
    std::string head = start == std::string::npos ? "" : document.substr(start, 9);
    if (head.rfind("<?xml", 0) != 0 && head.rfind("<qerl", 0) != 0 && head.rfind("<get_conf", 0) != 0)
        document = "<?xml version=\"1.0\"?><qerl>" + document + "</qerl>";

    char* result = nullptr;
    int length = 0;
    if (qerlquery_qerl_eval(document.c_str(), &result, &length) != 0) {
        std::fprintf(stderr, "qerl: the device-model daemon did not answer\n");
        return 2;
    }
    std::string text(result, static_cast<size_t>(length));
    std::free(result);
    std::cout << text << '\n';
    bool refused = text.rfind("<qerl_result>", 0) == 0 && text.find("<rc>0</rc>") == std::string::npos;
    return refused ? 1 : 0;
}
