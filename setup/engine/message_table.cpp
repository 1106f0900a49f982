#include "setup/engine/message_table.h"

namespace tarn::setup {

bool MessageTable::holdsEntry(int line)
{
    return (line >= 1 && line <= 90) || (line >= 112 && line <= kBlockLines);
}

QString MessageTable::englishDefault(int line)
{
    switch (line) {
    case 1: return QStringLiteral("Please install the common controls update from Microsoft before attempting to install this product.");
    case 2: return QStringLiteral("Setup resource not found");
    case 3: return QStringLiteral("Setup resource decompression failure");
    case 4: return QStringLiteral("Setup database not found");
    case 5: return QStringLiteral("Runtime error in install: ");
    case 6: return QStringLiteral("bytes");
    case 7: return QStringLiteral("KB");
    case 8: return QStringLiteral("MB");
    case 9: return QStringLiteral("Attempting to get value of undefined variable ");
    case 10: return QStringLiteral("Attempting to set value of undefined variable ");
    case 11: return QStringLiteral("Copying: ");
    case 12: return QStringLiteral("Unable to copy installation data to local folders");
    case 13: return QStringLiteral("Downloading Web Media: ");
    case 14: return QStringLiteral("Unable to download installation data from the web");
    case 15: return QStringLiteral("Extracting Web Media: ");
    case 16: return QStringLiteral("Unable to extract installation data downloaded from the web");
    case 17: return QStringLiteral("Please locate your original setup sources to continue operation");
    case 18: return QStringLiteral("Original setup sources required to complete operation, sources not found");
    case 19: return QStringLiteral("General setup failure");
    case 20: return QStringLiteral("Runtime error in setup script:");
    case 21: return QStringLiteral("% complete");
    case 22: return QStringLiteral("bytes received");
    case 23: return QStringLiteral("Kestrel Wizard");
    case 24: return QStringLiteral("Kestrel is preparing the Kestrel Wizard which will install this application. Please wait.");
    case 25: return QStringLiteral("Retry Download?");
    case 26: return QStringLiteral("Downloading of installation data from the web has failed. Would you like to try again?");
    case 27: return QStringLiteral(" Proxy Information (optional) ");
    case 28: return QStringLiteral("Proxy &Server:");
    case 29: return QStringLiteral("Proxy &Port:");
    case 30: return QStringLiteral("If you choose No, setup will exit. However, you will be able to resume your download from where it left off when you re-run setup.");
    case 31: return QStringLiteral("&Yes");
    case 32: return QStringLiteral("&No");
    case 33: return QStringLiteral("Retry Extraction?");
    case 34: return QStringLiteral("Extraction of installation data downloaded from the web has failed. What would you like to do?");
    case 35: return QStringLiteral("&Download a fresh copy of the installation data.");
    case 36: return QStringLiteral("Try to &extract the existing download data again.");
    case 37: return QStringLiteral("If you choose Cancel, setup will exit. Your existing download data will be preserved.");
    case 38: return QStringLiteral("&OK");
    case 39: return QStringLiteral("&Cancel");
    case 40: return QStringLiteral("Are you sure you want to cancel?");
    case 41: return QStringLiteral("Proxy &User:");
    case 42: return QStringLiteral("Proxy Pass&word:");
    case 43: return QStringLiteral("Fatal Error");
    case 44: return QStringLiteral("Error");
    case 45: return QStringLiteral("Warning");
    case 46: return QStringLiteral("Message");
    case 47: return QStringLiteral("Files in Use");
    case 48: return QStringLiteral("Out of Disk Space");
    case 49: return QStringLiteral("Downloading of installation data from the web has failed. Please make sure you are connected to the Internet.");
    case 50: return QStringLiteral("Would you like to:");
    case 51: return QStringLiteral("Try to &resume the broken download?");
    case 52: return QStringLiteral("Download a &new copy of the data instead?");
    case 53: return QStringLiteral("If you choose Cancel, setup will exit. However, you will be able to resume your download from where it left off when you re-run setup.");
    case 54: return QStringLiteral("");
    case 55: return QStringLiteral("Locating resource");
    case 56: return QStringLiteral("Connecting to");
    case 57: return QStringLiteral("Redirecting to");
    case 58: return QStringLiteral("Beginning data transfer");
    case 59: return QStringLiteral("Transferring data");
    case 60: return QStringLiteral("Finishing data transfer");
    case 61: return QStringLiteral("Beginning component download");
    case 62: return QStringLiteral("Installing components");
    case 63: return QStringLiteral("Finishing component download");
    case 64: return QStringLiteral("Resuming broken download");
    case 65: return QStringLiteral("Requesting data");
    case 66: return QStringLiteral("CLASSID available");
    case 67: return QStringLiteral("Download data recognized");
    case 68: return QStringLiteral("Saving download information");
    case 69: return QStringLiteral("Beginning synchronous operation");
    case 70: return QStringLiteral("Finishing synchronous operation");
    case 71: return QStringLiteral("Beginning data upload");
    case 72: return QStringLiteral("Uploading data");
    case 73: return QStringLiteral("Finishing data upload");
    case 74: return QStringLiteral("Protocol CLASSID");
    case 75: return QStringLiteral("Encoding");
    case 76: return QStringLiteral("Download data recognized and verified");
    case 77: return QStringLiteral("Class install location");
    case 78: return QStringLiteral("Decoding");
    case 79: return QStringLiteral("Loading data handler");
    case 80: return QStringLiteral("Content disposition attach");
    case 81: return QStringLiteral("Download data filtered");
    case 82: return QStringLiteral("CLSID can instantiate");
    case 83: return QStringLiteral("COM services unavailable");
    case 84: return QStringLiteral("Direct bind");
    case 85: return QStringLiteral("Unrecognized download data");
    case 86: return QStringLiteral("Detecting proxy information");
    case 87: return QStringLiteral("Accept ranges");
    case 88: return QStringLiteral("A previously executed setup still has pending operations on the system. Please restart your computer before attempting to install this product.");
    case 89: return QStringLiteral("Select Setup Language");
    case 90: return QStringLiteral("Please select the language to use during the installation:");
    case 112: return QStringLiteral("Unable to play Flash movie");
    case 113: return QStringLiteral("Will be &installed on local hard drive");
    case 114: return QStringLiteral("&Entire feature will be installed on local hard drive");
    case 115: return QStringLiteral("Entire feature will be &unavailable");
    default: return {};
    }
}

void MessageTable::reset()
{
    // The whole loop runs under one lock, so a reader never sees a table that is half English and
    // half the previous language.
    std::lock_guard guard(m_lock);
    // The loop covers all 116 slots, 0 through kBlockLines inclusive. Slot 0 and the gap slots are
    // set to empty rather than left as they were.
    for (int line = 0; line <= kBlockLines; ++line)
        m_lines[static_cast<size_t>(line)] = holdsEntry(line) ? englishDefault(line) : QString();
}

QString MessageTable::text(int line) const
{
    // holdsEntry is static and touches no shared state, so the check runs before locking. text(0),
    // text(95) or text(200) return empty without reading the array.
    if (!holdsEntry(line))
        return {};
    std::lock_guard guard(m_lock);
    // The QString is returned by value under the lock, so the caller keeps this text even if
    // setLine replaces the line right afterwards.
    return m_lines[static_cast<size_t>(line)];
}

void MessageTable::setLine(int line, const QString& value)
{
    if (!holdsEntry(line))
        return;
    std::lock_guard guard(m_lock);
    m_lines[static_cast<size_t>(line)] = value;
}

} // namespace tarn::setup
