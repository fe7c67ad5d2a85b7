// Tests of running out of memory at any allocation: a test program that links failingnew.cpp
// has every form of operator new replaced, so that the allocation of its choice throws
// std::bad_alloc, in its own code and in the libraries and plug-ins it loads alike.
#pragma once

namespace testsupport {

/// Lets `count` more allocations succeed and makes the next one fail; negative: none fails.
void failAfter(long count);
/// The allocations left before the one that fails (negative while none is to fail). With
/// failAfter(a large number) before a run, that number less this is what the run allocated.
long allocationsLeft();

} // namespace testsupport
