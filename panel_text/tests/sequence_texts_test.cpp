// The sequence text cases against the panel build.
#include "shared_types/tests/records_sequence_test.cpp"
