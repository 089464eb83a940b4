// A shared object that exports no handler: a plug-in file of the right
// name without the function is passed over.
extern "C" int kx_test_nothing_here() { return 0; }
