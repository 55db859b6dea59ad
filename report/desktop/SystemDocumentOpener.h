#pragma once

// The document opener of the desktop the program runs on.
#ifdef _WIN32
#include "report/desktop/ShellDocumentOpener.h"
namespace varne {
using SystemDocumentOpener = ShellDocumentOpener;
}
#else
#include "report/desktop/XdgDocumentOpener.h"
namespace varne {
using SystemDocumentOpener = XdgDocumentOpener;
}
#endif
