// A module that the OS layer's tests load by name.
extern "C" int OsTestModuleTwice(int value) {
    return 2 * value;
}
