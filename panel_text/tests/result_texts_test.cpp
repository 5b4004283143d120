// The result text cases against the panel build.
#include "shared_types/tests/records_result_test.cpp"
