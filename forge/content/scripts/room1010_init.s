; Gallery, set up once when the room loads.
func init
  DoorAotSet Aot=0 Id=1 X=-6700 Z=-8000 Width=700 Depth=1600 NextX=5600 NextY=0 NextZ=-3500 Stage=0 Room=0 Camera=2
  DoorAotSet Aot=1 Id=1 X=-20000 Z=-7000 Width=700 Depth=1400 NextX=-25200 NextY=0 NextZ=15600 Stage=0 Room=2 Camera=0
  ; The emerald in the fountain's basin (item model 0), reached from the east rim (Enter).
  ItemAotSet4P Aot=2 Id=2 X1=-11900 Z1=-7400 X2=-11300 Z2=-7000 X3=-11300 Z3=-6000 X4=-11900 Z4=-5600 ItemId=3 Amount=1 ItemPickedIndex=1 Md1ModelId=0
  ; The switch plate on the gallery: event on thread 2, function 2 of the room script.
  AotSet Aot=4 Id=5 Floor=1 X=-18800 Z=-15000 Width=1000 Depth=1000 Data=2,0,0,2,0,0
  ; Things to look at (Enter): the fountain from its south rim, the crate from its south side.
  AotSet Aot=5 Id=4 X=-14000 Z=-5100 Width=2000 Depth=800 Data=0,0,0,0,0,0
  AotSet Aot=6 Id=4 X=-12000 Z=-12000 Width=1000 Depth=700 Data=4,0,0,0,0,0
  ; Just inside the gate, before the door to the study: event on thread 2, function 3.
  AotSet Aot=7 Id=5 X=-19300 Z=-7400 Width=900 Depth=2500 Data=2,0,0,3,0,0
  SetBit BitArray=1 BitNumber=1 Operation=0   ; the stuck plate speaks once a visit
  ObjModelSet ObjectIndex=0 Position=-13000,-1520,-6500
  IfStart gate_closed
    CheckBit BitArray=1 BitNumber=0 Value=1
    ScaIdSet Id=25 Flag=0          ; the gate's collision shape
    ObjModelSet ObjectIndex=1 Position=-18300,-2900,-6150
    AotReset Aot=4 Id=0             ; the plate has done its work
  ElseStart gate_done
gate_closed:
    ObjModelSet ObjectIndex=1 Position=-18300,0,-6150
    AotSet Aot=3 Id=4 X=-18200 Z=-7400 Width=800 Depth=2500 Data=1,0,0,0,0,0   ; look at the closed gate
gate_done:
  SceEsprOn Id=7 X=-6200 Y=-2600 Z=-8300
  ; The fountain's water: program 2 of the sound bank, looping.
  SceBgmControl Id=2 Operation=1 LeftVolume=100 RightVolume=100
  EvtEnd
