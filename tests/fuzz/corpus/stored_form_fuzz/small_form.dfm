object FuzzForm: TFuzzForm
  Caption = 'Small '#39'form'#39
  Font.Style = [fsBold, fsItalic]
  ActiveControl = Button1
  object Panel1: TPanel
    Left = -8
    Width = 2147483647
    object Button1: TButton
      Caption = 'OK'
      OnClick = Clicked
      Tag = -2147483648
    end
  end
  object SpinEdit1: TSpinEdit
    MaxValue = 10
    MinValue = 20
    Value = 99999999999
  end
  object Edit1: TEdit
    Text = 'a'#0'b'
    Color = $00FF00FF
  end
end
