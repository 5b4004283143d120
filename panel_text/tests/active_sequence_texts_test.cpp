// The active_sequence text cases against the panel build.
#include "shared_types/tests/records_active_sequence_test.cpp"
