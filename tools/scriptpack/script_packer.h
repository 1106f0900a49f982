// Turns a readable install-script description into the stored form that the setup
// program carries behind its image. Fixtures, tests and benchmarks write scripts this
// way instead of by hand.
//
// Description format (one item per line; "#" at the start of a line outside a
// parameter is a comment, blank lines are ignored):
//   key: value         header lines: product-code, title, publisher, contact,
//                      help-link, update-link, comments, version, cache-mode,
//                      revision-code, language-choice, default-language
//   plugin: NAME       a plug-in command name (repeatable)
//   media-password: BLOCK|STORED     component: NAME|SIZE
//   media-file: BLOCK|PATH|TARGET    compiler: NAME=VALUE
//   > Command Name     starts a command; the lines below it until the next ">" are its:
//   @disabled          flag "C"
//   @media TEXT        media folder ("OFFLINE\", "Block\")
//   @media-id HEX      media folder id
//   @block {ID}        block identifier (otherwise one is made from the position)
//   | text             one parameter line ("|" alone is an empty parameter; the text
//                      is taken exactly as it stands after "| " or "|")
#pragma once

#include <QByteArray>
#include <QString>

namespace tarn::scriptpack {

// The stored script (Windows-1252 text, CR LF lines, "$"-ended lists). On a malformed
// description, or one holding a character that Windows-1252 cannot hold, the result is
// empty and *error says which line is wrong.
QByteArray PackScript(const QString& description, QString* error = nullptr);

// The identifier the packer gives the command at index i when it has no @block line.
QString GeneratedBlockId(int commandIndex);

} // namespace tarn::scriptpack
