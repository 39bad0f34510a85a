// The QA driver is part of the program, not of a library: its source is built into this test.
#include "app/QaDriver.cpp"
