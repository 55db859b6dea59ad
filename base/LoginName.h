#pragma once

#include <string>

namespace varne {

// The login name of the user running the program, as the password database has it for the
// effective user; else $LOGNAME or $USER; else "uid N". Kept with every change of the record
// library.
std::string LoginName();

} // namespace varne
