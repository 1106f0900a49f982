// Text forms of the dialogs the tests show.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace tarn::setup::testing {

// A text form with $TITLE$ and $TARGETDIR$ in its captions; the buttons carry different Tag
// values, and TabOrder puts btnNext first.
inline const QByteArray kWelcomeForm = R"(object Welcome: TPoolTemplate
  Left = 10
  Top = 10
  Caption = 'Welcome to $TITLE$'
  ClientWidth = 400
  ClientHeight = 200
  object lblTarget: TLabel
    Left = 8
    Top = 8
    Width = 380
    Height = 20
    Caption = 'Installs into $TARGETDIR$'
  end
  object btnCustom: TButton
    Left = 8
    Top = 160
    Width = 80
    Height = 25
    Caption = 'Options'
    Tag = 5
    TabOrder = 2
  end
  object btnNext: TButton
    Left = 220
    Top = 160
    Width = 80
    Height = 25
    Caption = '&Next >'
    Tag = 1
    TabOrder = 0
  end
  object btnCancel: TButton
    Left = 310
    Top = 160
    Width = 80
    Height = 25
    Caption = 'Cancel'
    Tag = 3
    TabOrder = 1
  end
end
)";

// btnNext starts with Enabled = False; kLicenceRules switches it to follow chkAccept.
inline const QByteArray kLicenceForm = R"(object Licence: TPoolTemplate
  Caption = 'Licence'
  ClientWidth = 400
  ClientHeight = 200
  object memLicence: TMemo
    Left = 8
    Top = 8
    Width = 380
    Height = 110
    Tag = 2
    TabOrder = 3
  end
  object chkAccept: TRzCheckBox
    Left = 8
    Top = 125
    Width = 300
    Height = 20
    Caption = 'I accept the licence'
    Hint = 'accept'
    TabOrder = 0
  end
  object btnBack: TButton
    Left = 130
    Top = 160
    Width = 80
    Height = 25
    Caption = '< &Back'
    Tag = 2
    TabOrder = 2
  end
  object btnNext: TButton
    Left = 220
    Top = 160
    Width = 80
    Height = 25
    Caption = '&Next >'
    Enabled = False
    Tag = 1
    TabOrder = 1
  end
end
)";

// The two rules test the same property with = and <>, so for any value chkAccept.Checked holds,
// one of them fires and sets btnNext.Enabled to match.
inline const QStringList kLicenceRules = {
    "IF (chkAccept.Checked = True)  THEN  btnNext.Enabled := True;",
    "IF (chkAccept.Checked <> True)  THEN  btnNext.Enabled := False;",
};

} // namespace tarn::setup::testing
