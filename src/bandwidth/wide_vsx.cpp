// The vsx loops: 16-byte loads and stores of VSX registers.
// Every ppc64le CPU has VSX: built with the program's own flags, called when the CPU says so.
// The build compiles this unit for ppc64le alone; for any other target (a
// static check of every source, say) it is empty.
#if defined(__powerpc64__)
#include <cstddef>
#include <cstdint>

#include "bandwidth/loop_shapes.h"
#include "bandwidth/loops.h"

namespace {

// The compiler's 16-byte vector type: one vector register, loaded and
// stored by one 16-byte instruction.
struct Vsx : OperatorLane<std::uint64_t __attribute__((vector_size(16)))> { };

} // namespace

VANTREL_WIDTH_LOOPS_ORDINARY(Vsx, vsx, "VSX")

#endif // __powerpc64__
