// The reasons the system gives for a failed file or device operation, in French like every
// other message: the C library's strerror speaks the C locale's English.
#pragma once

namespace zabo {

// The reason for errno value error; a reason without a French text falls back to strerror's.
const char* error_text(int error);

}  // namespace zabo
