// Brings the drop file named by DropFilePath up to date from the caller record, with the
// writer that BbsType names; a local call writes nothing.
#pragma once

namespace electa::terminal {
struct Door;
}

namespace electa::door {

void WriteBackDropFile(terminal::Door& door);

}  // namespace electa::door
