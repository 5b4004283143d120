// The SMB client library keeps a few allocations of its own for the life of
// the process. Apart from the share server, which programs without the
// client (and with suppressions of their own) also build on.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libtalloc.so\n";
}
