// The zvector loops: 16-byte loads and stores of vector-facility registers (vl, vst).
// Built with -march=z13 on this file alone; called only when the CPU has the vector facility.
// The build compiles this unit for s390x alone; for any other target (a
// static check of every source, say) it is empty.
#if defined(__s390x__)
#include <cstddef>
#include <cstdint>

#include "bandwidth/loop_shapes.h"
#include "bandwidth/loops.h"

namespace {

// The compiler's 16-byte vector type: one vector register, loaded and
// stored by one 16-byte instruction.
struct Zvector : OperatorLane<std::uint64_t __attribute__((vector_size(16)))> { };

} // namespace

VANTREL_WIDTH_LOOPS_ORDINARY(Zvector, zvector, "vector facility")

#endif // __s390x__
