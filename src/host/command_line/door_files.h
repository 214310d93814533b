// The machine options that name the door's files, made ready before the PC starts: --folder,
// the folder the door runs in; --drop-file, the drop file for this call in place of line 1 of
// the configuration (or the file the environment's BBSDEV_DRP names); the configuration's
// name, taken from the folder the program started in; and, for a DOOR32.SYS or a BBSDEV.DRP
// with no --com or --comN, the caller's line side from the file itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/command_line/options.h"
#include "host/status.h"

namespace electa::host {

// `options.drop_file` and `options.bulletin` as DOS paths the door can open (the host path
// each names, on the drive whose folder holds it), the drop file from BBSDEV_DRP when the option is
// not given (with the door option BBSDEV added to the command tail); `options.folder` and
// `options.log_path` made absolute; a relative configuration name that names a file in the starting
// folder made that file's DOS path (one found only in --folder is still read there). Then, when the
// drop file is a DOOR32.SYS and no port option names COM1 to COM4, COM1 wired to the descriptor of
// its line 2: as a telnet socket for comm type 2 (the board negotiated at log-on), as it is for
// type 1; for a BBSDEV.DRP, COM1 on standard input and output or the socket it names, with
// UTF-8 for a UTF-8 terminal; nothing for a local call.
// The configuration, the drop file and the poll's data files, where they are, must be regular
// files, and the drop file no longer than door::kLargestDropFile. A failure reads
// "OPTION: what is wrong" or "PATH: what it is".
// A --bulletin that names a file the door reads or writes besides (the configuration, the
// drop file, the tally, the voter list, the lock, the poll file, its art `art_file`, --log,
// --screen-dump), by whatever case or path reaches it, fails naming both.
Status PrepareDoorFiles(Options& options, const std::string& art_file = {});

// The DOS path under which the PC sees the host file `host_path` (absolute): the path itself
// while C: is the host's root, else on the mapped drive whose folder holds it. None when no
// drive holds it.
std::optional<std::string> DosPathOfHostFile(const std::string& host_path,
                                             const std::vector<platform::DriveMapping>& drives);

}  // namespace electa::host
