; Study, set up once when the room loads.
func init
  DoorAotSet Aot=0 Id=1 X=-18700 Z=19000 Width=700 Depth=1600 NextX=16800 NextY=0 NextZ=-8200 Stage=0 Room=0 Camera=0
  DoorAotSet4P Aot=1 Id=1 X1=-26100 Z1=14000 X2=-24300 Z2=14000 X3=-24500 Z3=14700 X4=-25900 Z4=14700 NextX=-18900 NextY=0 NextZ=-6200 Stage=0 Room=1 Camera=2
  ; The brass key on the desk (item model 0), taken from the desk's north side (Enter). Its
  ; picked bit (array 8, bit 2) is what the gallery's switch plate asks for.
  ItemAotSet4P Aot=2 Id=2 X1=-25400 Z1=19300 X2=-22600 Z2=19300 X3=-22600 Z3=19900 X4=-25400 Z4=19900 ItemId=4 Amount=1 ItemPickedIndex=2 Md1ModelId=0
  ; The trapdoor: event on thread 2, function 2 of the room script.
  AotSet Aot=3 Id=5 X=-29000 Z=22500 Width=1600 Depth=2000 Data=2,0,0,2,0,0
  ; Things to look at (Enter): the west bookshelf, the desk's candle (from the desk's east end),
  ; the hearth.
  AotSet Aot=4 Id=4 X=-29200 Z=16500 Width=800 Depth=4000 Data=0,0,0,0,0,0
  AotSet Aot=5 Id=4 X=-23000 Z=20000 Width=700 Depth=1000 Data=1,0,0,0,0,0
  AotSet Aot=6 Id=4 X=-20300 Z=23300 Width=800 Depth=1200 Data=2,0,0,0,0,0
  ObjModelSet ObjectIndex=0 Position=-23600,-800,20500 Direction=0,1024,0
  ObjModelSet ObjectIndex=1 Position=-24700,-800,20450 Direction=0,300,0
  SceEsprOn Id=7 X=-24300 Y=-1050 Z=20300
  ; The clock: program 2 of the sound bank, looping.
  SceBgmControl Id=2 Operation=1 LeftVolume=100 RightVolume=100
  ; Come through the gallery's gate (bit 2 of array 1, set just inside it): the ending, once.
  IfStart ending_done
    CheckBit BitArray=1 BitNumber=2 Value=1
    CheckBit BitArray=1 BitNumber=3 Value=0
    SetBit BitArray=1 BitNumber=3 Operation=1
    MessageOn Message=3
  EndIf
ending_done:
  EvtEnd
