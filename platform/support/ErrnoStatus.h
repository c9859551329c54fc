// Private to the kits: POSIX errno values as the kits' error codes.
#ifndef WF_ERRNO_STATUS_H
#define WF_ERRNO_STATUS_H

#include <SupportDefs.h>

namespace BPrivate {

status_t StatusForErrno(int error);

} // namespace BPrivate

#endif
