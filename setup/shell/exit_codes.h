// The setup program's exit codes and how they reach the process's exit status, which
// on this system holds only 0 to 255.
#pragma once

namespace tarn::setup {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitStartupException = 11;
inline constexpr int kExitNoScript = 13;
inline constexpr int kExitNoResourceArchive = 14;
inline constexpr int kExitResourceExtractionFailed = 15;
inline constexpr int kExitNoInstallerDatabase = 16;
// What a setup the user cancelled ends with (the installer's own code for a run the
// user ended); install scripts end with it through "Terminate with Exit Code".
inline constexpr int kExitCancelled = 1602;
// What a setup ends with when the running account may not change the machine (the
// installer's own code for too few rights to install for all users of the machine).
inline constexpr int kExitMayNotChangeMachine = 1925;

// The status a code that does not fit into 1..255 leaves the process with: the
// status keeps only eight bits, and 256 or 512 would otherwise read as success.
inline constexpr int kExitStatusOutOfRange = 255;

// 0 stays 0, 1..255 stay as they are, every other code (negative or above 255)
// becomes kExitStatusOutOfRange.
int ProcessExitStatus(int exitCode);

} // namespace tarn::setup
