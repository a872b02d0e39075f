// Tests of computing a drawing's blocks on the workers.
#include <gtest/gtest.h>
