object FuzzForm: TFuzzForm
  Left = 160
  Top = 148
  BorderStyle = bsDialog
  Caption = 'Glimra Demo 32bit'
  ClientHeight = 345
  ClientWidth = 613
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  PixelsPerInch = 96
  TextHeight = 13
  object Label11: TLabel
    Left = 40
    Top = 208
    Width = 123
    Height = 22
    AutoSize = False
    Caption = 'The Big Demo'
    Font.Color = clBlack
    Font.Height = -19
    Font.Name = 'Arial'
    Font.Style = []
  end
  object TPanel
    Left = 424
    Top = 8
    Width = 185
    Height = 265
    TabOrder = 0
    object Panel1: TPanel
      Left = 8
      Top = 8
      Width = 81
      Height = 121
      BevelInner = bvRaised
      BevelOuter = bvLowered
      TabOrder = 0
      object Label1: TLabel
        Left = 2
        Top = 2
        Width = 77
        Height = 16
        Align = alTop
        Alignment = taCenter
        AutoSize = False
        Caption = 'Dialogs'
        Color = clSilver
        Font.Color = clBlack
        Font.Height = -13
        Font.Name = 'System'
        Font.Style = [fsBold]
      end
      object Button2: TButton
        Left = 8
        Top = 24
        Width = 65
        Height = 25
        Caption = 'Format'
        TabOrder = 0
        OnClick = Clicked
      end
      object Button3: TButton
        Left = 8
        Top = 56
        Width = 65
        Height = 25
        Caption = 'Source'
        TabOrder = 1
        OnClick = Clicked
      end
      object Button4: TButton
        Left = 8
        Top = 88
        Width = 65
        Height = 25
        Caption = 'Compression'
        TabOrder = 2
        OnClick = Clicked
      end
    end
    object Panel2: TPanel
      Left = 96
      Top = 8
      Width = 81
      Height = 81
      BevelInner = bvRaised
      BevelOuter = bvLowered
      TabOrder = 1
      object Label2: TLabel
        Left = 2
        Top = 2
        Width = 77
        Height = 15
        Align = alTop
        Alignment = taCenter
        AutoSize = False
        Caption = 'Time Limit'
        Color = clSilver
        Font.Color = clBlack
        Font.Height = -13
        Font.Name = 'System'
        Font.Style = [fsBold]
      end
      object CheckBox1: TCheckBox
        Left = 8
        Top = 56
        Width = 57
        Height = 17
        Caption = 'Enable'
        TabOrder = 0
        OnClick = Clicked
      end
      object SpinEdit3: TSpinEdit
        Left = 8
        Top = 24
        Width = 65
        Height = 22
        MaxLength = 5
        MaxValue = 99999
        MinValue = 0
        TabOrder = 1
        Value = 0
        OnChange = Clicked
      end
    end
    object Panel3: TPanel
      Left = 8
      Top = 136
      Width = 81
      Height = 121
      BevelInner = bvRaised
      BevelOuter = bvLowered
      TabOrder = 2
      object Label4: TLabel
        Left = 2
        Top = 2
        Width = 77
        Height = 16
        Align = alTop
        Alignment = taCenter
        AutoSize = False
        Caption = 'Capture'
        Color = clSilver
        Font.Color = clBlack
        Font.Height = -13
        Font.Name = 'System'
        Font.Style = [fsBold]
      end
      object Button5: TButton
        Left = 8
        Top = 24
        Width = 65
        Height = 25
        Caption = 'Start'
        TabOrder = 0
        OnClick = Clicked
      end
      object Button6: TButton
        Left = 8
        Top = 56
        Width = 65
        Height = 25
        Caption = 'Stop'
        TabOrder = 1
        OnClick = Clicked
      end
      object Button7: TButton
        Left = 8
        Top = 88
        Width = 65
        Height = 25
        Caption = 'Abort'
        TabOrder = 2
        OnClick = Clicked
      end
    end
    object Panel4: TPanel
      Left = 96
      Top = 96
      Width = 81
      Height = 73
      BevelInner = bvRaised
      BevelOuter = bvLowered
      TabOrder = 3
      object Label5: TLabel
        Left = 56
        Top = 52
        Width = 20
        Height = 13
        Caption = 'FPS'
      end
      object Label6: TLabel
        Left = 2
        Top = 2
        Width = 77
        Height = 31
        Align = alTop
        Alignment = taCenter
        AutoSize = False
        Caption = 'Capture Rate'
        Color = clSilver
        Font.Color = clBlack
        Font.Height = -11
        Font.Name = 'System'
        Font.Style = [fsBold]
      end
    end
    object Panel5: TPanel
      Left = 96
      Top = 176
      Width = 81
      Height = 81
      BevelInner = bvRaised
      BevelOuter = bvLowered
      TabOrder = 4
      object Label7: TLabel
        Left = 2
        Top = 2
        Width = 77
        Height = 32
        Align = alTop
        Alignment = taCenter
        AutoSize = False
        Caption = 'Preview Rate'
        Color = clSilver
        Font.Color = clBlack
        Font.Height = -11
        Font.Name = 'System'
        Font.Style = [fsBold]
        WordWrap = True
      end
      object Label8: TLabel
        Left = 56
        Top = 56
        Width = 20
        Height = 13
        Caption = 'FPS'
      end
      object SpinEdit2: TSpinEdit
        Left = 8
        Top = 48
        Width = 41
        Height = 22
        Font.Color = clBlack
        Font.Height = -11
        Font.Name = 'MS Sans Serif'
        Font.Style = [fsBold]
        MaxLength = 2
        MaxValue = 99
        MinValue = 1
        TabOrder = 0
        Value = 15
        OnChange = Clicked
      end
    end
  end
  object TPanel
    Left = 424
    Top = 280
    Width = 185
    Height = 57
    TabOrder = 1
    object Label9: TLabel
      Left = 1
      Top = 1
      Width = 183
      Height = 16
      Align = alTop
      Alignment = taCenter
      AutoSize = False
      Caption = 'Default Capture File'
      Color = clSilver
      Font.Color = clBlack
      Font.Height = -13
      Font.Name = 'System'
      Font.Style = [fsBold]
    end
    object Edit4: TEdit
      Left = 16
      Top = 24
      Width = 153
      Height = 21
      OEMConvert = True
      TabOrder = 0
      Text = 'c:\capture.avi'
    end
  end
  object SpinEdit1: TSpinEdit
    Left = 528
    Top = 144
    Width = 41
    Height = 22
    Font.Color = clBlack
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    MaxLength = 2
    MaxValue = 99
    MinValue = 1
    TabOrder = 2
    Value = 15
    OnChange = Clicked
  end
  object Panel6: TPanel
    Left = 248
    Top = 8
    Width = 169
    Height = 265
    Color = clSilver
    TabOrder = 4
    object Panel7: TPanel
      Left = 8
      Top = 48
      Width = 153
      Height = 41
      BevelInner = bvRaised
      BevelOuter = bvLowered
      TabOrder = 0
      object Button1: TButton
        Left = 32
        Top = 8
        Width = 89
        Height = 25
        Caption = 'Grab'
        TabOrder = 0
        OnClick = Clicked
      end
    end
    object Panel8: TPanel
      Left = 8
      Top = 8
      Width = 153
      Height = 33
      BevelInner = bvRaised
      BevelOuter = bvLowered
      Caption = 'Grab to Clipboard'
      Font.Color = clBlack
      Font.Height = -13
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      TabOrder = 1
    end
    object Panel9: TPanel
      Left = 8
      Top = 216
      Width = 153
      Height = 41
      BevelInner = bvRaised
      BevelOuter = bvLowered
      TabOrder = 2
      object Edit1: TEdit
        Left = 8
        Top = 8
        Width = 137
        Height = 21
        OEMConvert = True
        TabOrder = 0
        Text = 'c:\capture.dib'
      end
    end
    object Panel10: TPanel
      Left = 8
      Top = 128
      Width = 153
      Height = 33
      BevelInner = bvRaised
      BevelOuter = bvLowered
      Caption = 'Grab to DIB'
      Font.Color = clBlack
      Font.Height = -13
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      TabOrder = 3
    end
    object Panel11: TPanel
      Left = 8
      Top = 168
      Width = 153
      Height = 41
      BevelInner = bvRaised
      BevelOuter = bvLowered
      TabOrder = 4
      object Button8: TButton
        Left = 40
        Top = 8
        Width = 75
        Height = 25
        Caption = 'Grab'
        TabOrder = 0
        OnClick = Clicked
      end
    end
  end
  object Panel12: TPanel
    Left = 248
    Top = 280
    Width = 169
    Height = 57
    TabOrder = 3
    object Label3: TLabel
      Left = 8
      Top = 8
      Width = 153
      Height = 16
      Caption = 'Capture Time in MSec'
      Font.Color = clBlack
      Font.Height = -13
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
    end
    object Label10: TLabel
      Left = 48
      Top = 32
      Width = 81
      Height = 17
      Alignment = taCenter
      AutoSize = False
      Color = clWhite
      Font.Color = clBlack
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
    end
  end
end
