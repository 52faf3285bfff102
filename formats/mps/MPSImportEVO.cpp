// The EVO-to-MPS conversions (waypoints and tracks of an eTrex Vista file).
#include "formats/mps/MPSFile.h"

int CMPSFile::ImportFromEVO(const CGPSFile& /*source*/) { return 0; }

int CMPSFile::ImportWayPointFromEVO(const CGPSFile& /*source*/, int32_t /*index*/, const char* /*label*/) {
    return 0;
}
