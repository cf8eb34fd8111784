object FuzzForm: TFuzzForm
  Left = 682
  Top = 172
  ActiveControl = OKButton
  BorderStyle = bsDialog
  Caption = 'About'
  ClientHeight = 213
  ClientWidth = 296
  Color = clNavy
  Font.Color = clWindowText
  Font.Height = -13
  Font.Name = 'System'
  Font.Style = []
  Position = poScreenCenter
  PixelsPerInch = 96
  TextHeight = 16
  object Panel1: TPanel
    Left = 8
    Top = 8
    Width = 281
    Height = 161
    BevelInner = bvRaised
    BevelOuter = bvLowered
    TabOrder = 0
    object Comments: TLabel
      Left = 24
      Top = 96
      Width = 233
      Height = 17
      AutoSize = False
      Caption = 'Send mail to glimra@example.org'
      Font.Color = clBlack
      Font.Height = -13
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      WordWrap = True
    end
    object Address: TLabel
      Left = 80
      Top = 112
      Width = 161
      Height = 41
      AutoSize = False
      Caption = 'The Glimra developers'#10'Example Street 1'#10'Exampletown, EX 00000'
      Font.Color = clBlack
      Font.Height = -11
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      WordWrap = True
    end
    object Label1: TLabel
      Left = 24
      Top = 112
      Width = 48
      Height = 16
      Caption = 'Mail to:'
      Font.Color = clBlue
      Font.Height = -13
      Font.Name = 'System'
      Font.Style = []
    end
    object Panel2: TPanel
      Left = 8
      Top = 8
      Width = 265
      Height = 81
      BevelInner = bvRaised
      BevelOuter = bvLowered
      TabOrder = 0
      object ProductName: TLabel
        Left = 86
        Top = 8
        Width = 99
        Height = 22
        Alignment = taCenter
        Caption = 'Glimra 32'
        Color = clSilver
        Font.Color = clBlue
        Font.Height = -19
        Font.Name = 'Arial'
        Font.Style = [fsBold]
      end
      object Version: TLabel
        Left = 63
        Top = 33
        Width = 138
        Height = 16
        Alignment = taCenter
        Caption = 'Version 2.0 (32-bit)'
        Font.Color = clBlack
        Font.Height = -13
        Font.Name = 'Arial'
        Font.Style = [fsBold]
      end
      object Copyright: TLabel
        Left = 25
        Top = 57
        Width = 210
        Height = 16
        Alignment = taCenter
        Caption = '© 2026 The Glimra developers'
        Font.Color = clBlack
        Font.Height = -13
        Font.Name = 'Arial'
        Font.Style = [fsBold]
      end
    end
  end
  object OKButton: TBitBtn
    Left = 111
    Top = 178
    Width = 77
    Height = 27
    Font.Color = clBlack
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    TabOrder = 1
    Kind = bkOK
    Margin = 2
    Spacing = -1
  end
end
