/*
 * Passes notices on as UTF-8 through Complain; the hold is process-wide, so it delays other
 * callers' standard error lines too.
 */
#include "host/console/stderr_notices.h"

#include "host/console/sysop_lines.h"
#include "host/cp437.h"

namespace electa::host {

void StderrNotices::Notice(std::string_view cp437) {
  Complain(Cp437ToUtf8(cp437));
}

void StderrNotices::Hold() {
  HoldSysopLines();
}

void StderrNotices::Release() {
  ReleaseSysopLines();
}

}  // namespace electa::host
