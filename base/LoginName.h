#pragma once

#include <string>

namespace varne {

// The login name of the user running the program, as the password database has it for the
// effective user; else $LOGNAME or $USER; else "uid N". Kept with every change of the record
// library.
std::string LoginName();

// The user's full name as the password database has it for the effective user (its GECOS
// field up to the first comma, blanks around it dropped); the login name where it gives none.
// The name a signed report says it was tested by.
std::string FullUserName();

} // namespace varne
