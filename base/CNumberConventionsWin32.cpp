#include "base/CNumberConventions.h"

#include <clocale>
#include <locale.h>

namespace varne {

void KeepCNumberConventions() {
    std::setlocale(LC_NUMERIC, "C");
}

// The C runtime's locale becomes the thread's own, then its numeric part "C".
CNumberScope::CNumberScope() : perThread_(::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)) {
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    numeric_ = numeric != nullptr ? numeric : "C";
    std::setlocale(LC_NUMERIC, "C");
}

CNumberScope::~CNumberScope() {
    std::setlocale(LC_NUMERIC, numeric_.c_str());
    ::_configthreadlocale(perThread_);
}

} // namespace varne
