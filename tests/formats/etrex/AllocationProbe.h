// Records the largest single operator-new request made while a probe is alive, so
// that tests can show that counts read from a file never size an allocation the
// file could not fill.
#pragma once

#include <cstddef>

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    size_t Largest() const;
};
