#pragma once
// Names, versions and addresses that the library shows and registers under.

namespace tarn::hyperlink {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 25;

inline constexpr char kProductName[] = "Ondrel HyperLink Controls";
inline constexpr char kTypeLibraryName[] = "CELTA";
inline constexpr char kTypeLibraryDescription[] = "Ondrel HyperLink Controls 1.0";
inline constexpr char kWindowedDescription[] = "Ondrel Hyperlink Control 1.0 (Windowed)";
inline constexpr char kWindowlessDescription[] = "Ondrel Hyperlink Control 1.0 (Windowless)";
inline constexpr char kPageDescription[] = "HyperLinkPage";

// The maker's address is what a new control shows; its page is where a click goes.
inline constexpr char kMakerAddress[] = "www.ondrel.example";
inline constexpr char kMakerPage[] = "https://www.ondrel.example/";

} // namespace tarn::hyperlink
