// The design-file reader on good files in both forms and on damaged ones, and the
// writer's binary form read back.
#include "setup/forms/form_reader.h"
#include "tools/formwriter/form_writer.h"

#include <gtest/gtest.h>

using namespace tarn::setup::forms;
using tarn::formwriter::ConvertTextForm;
using tarn::formwriter::WriteFormStream;

namespace {

// One text form that touches each value kind the reader knows. These include #-coded characters
// joined to quoted text, negative numbers, dotted names, sets, booleans, floats, identifiers and a
// number beyond 32 bits. It also has a string continued with +, hex data over two lines, a child
// with a position in brackets, a string list with an empty entry, and a collection of items.
const QByteArray kDialog = R"(object Welcome: TPoolTemplate
  Left = 192
  Top = -8
  Caption = 'Welcome to '#39'$TITLE$'#39
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  Font.Style = [fsBold, fsItalic]
  Scaled = False
  Ratio = 1.5
  Color = clBtnFace
  Big = 5000000000
  Note = 'first half ' +
    'second half'
  Glyph.Data = {
    0A0B0C
    0D}
  object Next: TButton
    Caption = '&Next >'
    Tag = 1
    Hint = 'NEXTVAR'
    OnClick = Button1Click
  end
  object List: TListBox [2]
    Items.Strings = (
      'One'
      ''
      'Caf'#233)
  end
  object Bar: TStatusBar
    Panels = <
      item
        Width = 50
      end
      item
        Text = 'b'
      end>
  end
end
)";

// Each form is read through this one check, so the text form, the written binary and the bare
// stream must give the same tree. Property names are looked up regardless of case ("left").
void expectDialog(const FormObject& root)
{
    EXPECT_EQ(root.className, "TPoolTemplate");
    EXPECT_EQ(root.name, "Welcome");
    EXPECT_EQ(root.property("left")->integer, 192);
    EXPECT_EQ(root.property("Top")->integer, -8);
    EXPECT_EQ(root.property("Caption")->text, "Welcome to '$TITLE$'");
    EXPECT_EQ(root.property("Font.Style")->toText(), "[fsBold,fsItalic]");
    EXPECT_EQ(root.property("Scaled")->toText(), "False");
    EXPECT_DOUBLE_EQ(root.property("Ratio")->number, 1.5);
    EXPECT_EQ(root.property("Color")->kind, FormValue::Kind::Identifier);
    EXPECT_EQ(root.property("Big")->integer, 5000000000LL);
    EXPECT_EQ(root.property("Note")->text, "first half second half");
    EXPECT_EQ(root.property("Glyph.Data")->binary, QByteArray("\x0A\x0B\x0C\x0D"));
    ASSERT_EQ(root.children.size(), 3);
    const FormObject& next = root.children.at(0);
    EXPECT_EQ(next.className, "TButton");
    EXPECT_EQ(next.property("Caption")->text, "&Next >");
    EXPECT_EQ(next.property("OnClick")->text, "Button1Click");
    const FormObject& list = root.children.at(1);
    EXPECT_EQ(list.childPosition, 2);
    EXPECT_EQ(list.property("Items.Strings")->list.size(), 3);
    EXPECT_EQ(list.property("Items.Strings")->list.at(2).text, QString::fromUtf8("Caf\xC3\xA9"));
    const FormValue* panels = root.children.at(2).property("Panels");
    ASSERT_EQ(panels->items.size(), 2);
    EXPECT_EQ(panels->items.at(1).properties.at(0).second.text, "b");
}

} // namespace

TEST(FormReader, ReadsTheTextFormAndTheBinaryFormTheWriterMakesOfIt)
{
    const FormReadResult text = ReadDesignFile(kDialog);
    ASSERT_TRUE(text.root) << text.error.toStdString();
    expectDialog(*text.root);

    QString error;
    const QByteArray binary = ConvertTextForm(kDialog, &error);
    ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
    // The converted file starts with the 0xFF that opens a resource header.
    EXPECT_EQ(binary.at(0), '\xFF'); // behind the resource header
    const FormReadResult fromBinary = ReadDesignFile(binary);
    ASSERT_TRUE(fromBinary.root) << fromBinary.error.toStdString();
    expectDialog(*fromBinary.root);

    // The bare stream, and the stream behind a 32-bit resource file's header.
    const QByteArray stream = WriteFormStream(*text.root);
    ASSERT_TRUE(ReadDesignFile(stream).root);
    // A 32-bit resource file: an empty first header with its size byte set to 32, then a 32-byte
    // entry header, then the stream.
    QByteArray res(32, '\0');
    res[4] = 0x20;
    QByteArray entry(32, '\0');
    entry[4] = 0x20; // header size 32
    res += entry + stream;
    const FormReadResult fromRes = ReadDesignFile(res);
    ASSERT_TRUE(fromRes.root) << fromRes.error.toStdString();
    expectDialog(*fromRes.root);
}

TEST(FormReader, RefusesDamagedFilesWithAReason)
{
    QString error;
    const QByteArray good = ConvertTextForm(kDialog, &error);
    ASSERT_FALSE(good.isEmpty());
    QByteArray badType = good;
    // The byte four past "Left" is the value type that follows the four-letter name; setting it to
    // 0x63 is what the expected message reports as 99.
    badType[badType.indexOf("Left") + 4] = char(0x63);
    QByteArray longLength = WriteFormStream(*ReadTextForm("object A: TB\n Data = {0102}\nend").root);
    longLength[longLength.indexOf(char(10)) + 1] = char(0x7F); // binary length beyond the file
    // 200 objects, each opened inside the last and none ended.
    QByteArray deep = "TPF0";
    for (int i = 0; i < 200; ++i)
        deep += QByteArray("\x01" "A\x01" "a\x00", 5);

    struct Case {
        const char* name;
        QByteArray contents;
        const char* reason;
    };
    const Case cases[] = {
        {"empty file", QByteArray(), "neither a binary nor a text form"},
        {"not a form", "MZ\x90\x00garbage", "neither a binary nor a text form"},
        {"header without stream", QByteArray("\xFF\x0A\x00WELCOME\x00\x30\x10\x00\x00\x00\x00", 17), "signature"},
        {"truncated stream", good.left(good.size() - 9), "ends too early"},
        {"unknown value type", badType, "unknown value type 99"},
        {"length past the end", longLength, "runs past the end"},
        {"objects nested without end", deep, "nest too deeply"},
        {"text: missing end", "object A: TForm\n  Left = 1\n", "ends before 'end'"},
        {"text: string not closed", "object A: TForm\n  Caption = 'abc\nend\n", "string is not closed"},
        {"text: bad binary", "object A: TForm\n  Data = {0G}\nend\n", "no hexadecimal digit"},
        {"text: odd binary", "object A: TForm\n  Data = {012}\nend\n", "odd number"},
        {"text: no value", "object A: TForm\n  Left = )\nend\n", "value expected"},
        {"text: trailing text", "object A: TForm\nend\nend\n", "follows the end"},
        {"text: bad number", "object A: TForm\n  Left = 1.2.3\nend\n", "number is not valid"},
    };
    // Each damaged file must give no root and an error text that holds the expected phrase.
    for (const Case& c : cases) {
        const FormReadResult r = ReadDesignFile(c.contents);
        EXPECT_FALSE(r.root) << c.name;
        EXPECT_TRUE(r.error.contains(QLatin1String(c.reason))) << c.name << ": " << r.error.toStdString();
    }
}

// Characters 8364 and 1071 must come back unchanged through the writer's binary form and the
// reader.
TEST(FormReader, StringsOutsideTheCodePageTravelAsWideStrings)
{
    const QByteArray text = "object A: TForm\n  Caption = 'x'#8364#1071\nend\n";
    QString error;
    const FormReadResult r = ReadDesignFile(ConvertTextForm(text, &error));
    ASSERT_TRUE(r.root) << r.error.toStdString();
    EXPECT_EQ(r.root->property("Caption")->text, QString::fromUtf8("x\xE2\x82\xAC\xD0\xAF"));
}
