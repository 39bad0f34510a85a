// The QA driver is part of the game binary, not of a library: build its source into this test.
#include "app/QaDriver.cpp"
