; Frost's commands and the state -1 entries that turn them into moves.
;
; Buttons: x light punch, y strong punch, a light kick, b strong kick,
; s taunt. Motions are written for a player facing right (F = forward).

[Remap]
x = x
y = y
z = z
a = a
b = b
c = c
s = s

; A command stays on for five ticks after its last input, so a move entered
; in the last frames of another comes out as soon as the fighter can act.
[Defaults]
command.time = 15
command.buffer.time = 5

;---------------------------------------------------------------------------
; The super: two quarter circles forward and a kick.
[Command]
name = "frozen_court"
command = ~D, DF, F, D, DF, F, a
time = 30

[Command]
name = "frozen_court"
command = ~D, DF, F, D, DF, F, b
time = 30

;---------------------------------------------------------------------------
; Specials.
; Quarter circle forward + light punch: an ice shard skimming the floor.
[Command]
name = "shard_low"
command = ~D, DF, F, x

; Quarter circle forward + strong punch: an ice shard lobbed on an arc.
[Command]
name = "shard_arc"
command = ~D, DF, F, y

; Quarter circle back + kick: the sliding ice dash.
[Command]
name = "ice_dash"
command = ~D, DB, B, a

[Command]
name = "ice_dash"
command = ~D, DB, B, b

;---------------------------------------------------------------------------
; Run and back hop.
[Command]
name = "FF"
command = F, F
time = 10

[Command]
name = "BB"
command = B, B
time = 10

;---------------------------------------------------------------------------
; Throw: both light buttons together.
[Command]
name = "throw"
command = x+a
time = 1

;---------------------------------------------------------------------------
; Recovering from a fall: both punches or both kicks together.
[Command]
name = "recovery"
command = x+y
time = 1

[Command]
name = "recovery"
command = a+b
time = 1

;---------------------------------------------------------------------------
; Buttons.
[Command]
name = "x"
command = x
time = 1

[Command]
name = "y"
command = y
time = 1

[Command]
name = "a"
command = a
time = 1

[Command]
name = "b"
command = b
time = 1

[Command]
name = "s"
command = s
time = 1

;---------------------------------------------------------------------------
; Held directions, read by the run and the crouching attacks.
[Command]
name = "holdfwd"
command = /$F
time = 1

[Command]
name = "holdback"
command = /$B
time = 1

[Command]
name = "holdup"
command = /$U
time = 1

[Command]
name = "holddown"
command = /$D
time = 1

;===========================================================================
[Statedef -1]

;---------------------------------------------------------------------------
; Super: needs a full power level.
[State -1, Frozen Court]
type = ChangeState
value = 3000
triggerall = command = "frozen_court"
triggerall = power >= 1000
triggerall = statetype != A
trigger1 = ctrl
trigger2 = (stateno = 210 || stateno = 240 || stateno = 410 || stateno = 440) && movecontact

;---------------------------------------------------------------------------
; The computer player's own choices of the special moves, now and then, at
; the distances they are made for (its random play presses the rest).
[State -1, computer: super]
type = ChangeState
value = 3000
triggerall = AILevel > 0 && ctrl && statetype != A
triggerall = power >= 1000 && numhelper(3100) = 0
trigger1 = P2BodyDist X < 80 && P2MoveType != H && Random < 6 * AILevel

[State -1, computer: ice shard]
type = ChangeState
value = ifelse(P2BodyDist X > 150 || Random < 300, 1010, 1000)
triggerall = AILevel > 0 && ctrl && statetype != A
triggerall = numprojid(1000) = 0
trigger1 = P2BodyDist X > 90 && Random < 2 * AILevel

[State -1, computer: ice dash]
type = ChangeState
value = 1100
triggerall = AILevel > 0 && ctrl && statetype != A
trigger1 = P2BodyDist X > 30 && P2BodyDist X < 80 && P2StateType != A && Random < 2 * AILevel

[State -1, computer: throw]
type = ChangeState
value = 800
triggerall = AILevel > 0 && ctrl && statetype = S
trigger1 = P2BodyDist X < 10 && P2StateType != A && P2MoveType != H && Random < 8 * AILevel

;---------------------------------------------------------------------------
; Specials (a strong normal that made contact cancels into them).
[State -1, Ice Shard low]
type = ChangeState
value = 1000
triggerall = command = "shard_low"
triggerall = statetype != A
triggerall = numprojid(1000) = 0
trigger1 = ctrl
trigger2 = (stateno = 210 || stateno = 410) && movecontact

[State -1, Ice Shard arc]
type = ChangeState
value = 1010
triggerall = command = "shard_arc"
triggerall = statetype != A
triggerall = numprojid(1000) = 0
trigger1 = ctrl
trigger2 = (stateno = 210 || stateno = 410) && movecontact

[State -1, Ice Dash]
type = ChangeState
value = 1100
triggerall = command = "ice_dash"
triggerall = statetype != A
trigger1 = ctrl
trigger2 = (stateno = 200 || stateno = 230 || stateno = 400 || stateno = 430) && movecontact

;---------------------------------------------------------------------------
; Run and back hop.
[State -1, Run]
type = ChangeState
value = 100
trigger1 = command = "FF"
trigger1 = statetype = S
trigger1 = ctrl

[State -1, Back hop]
type = ChangeState
value = 105
trigger1 = command = "BB"
trigger1 = statetype = S
trigger1 = ctrl

;---------------------------------------------------------------------------
; Throw.
[State -1, Throw]
type = ChangeState
value = 800
triggerall = command = "throw"
triggerall = statetype = S
trigger1 = ctrl

;---------------------------------------------------------------------------
; Taunt.
[State -1, Taunt]
type = ChangeState
value = 195
triggerall = command = "s"
triggerall = statetype != A
trigger1 = ctrl

;---------------------------------------------------------------------------
; Standing attacks.
; The light punches repeat late in the punch, unless their button ends the
; ice shard's motion: the shard comes out once the punch is over.
[State -1, Stand light punch]
type = ChangeState
value = 200
triggerall = command = "x"
triggerall = command != "holddown"
triggerall = statetype = S
trigger1 = ctrl
trigger2 = stateno = 200 && time > 6 && command != "shard_low"

[State -1, Stand strong punch]
type = ChangeState
value = 210
triggerall = command = "y"
triggerall = command != "holddown"
triggerall = statetype = S
trigger1 = ctrl
trigger2 = (stateno = 200 || stateno = 230) && movecontact

[State -1, Stand light kick]
type = ChangeState
value = 230
triggerall = command = "a"
triggerall = command != "holddown"
triggerall = statetype = S
trigger1 = ctrl
trigger2 = stateno = 200 && movecontact

[State -1, Stand strong kick]
type = ChangeState
value = 240
triggerall = command = "b"
triggerall = command != "holddown"
triggerall = statetype = S
trigger1 = ctrl
trigger2 = (stateno = 200 || stateno = 230) && movecontact

;---------------------------------------------------------------------------
; Crouching attacks (holding down crouches at once, in control).
[State -1, Crouch light punch]
type = ChangeState
value = 400
triggerall = command = "x"
triggerall = statetype = C
trigger1 = ctrl
trigger2 = stateno = 400 && time > 6 && command != "shard_low"

[State -1, Crouch strong punch]
type = ChangeState
value = 410
triggerall = command = "y"
triggerall = statetype = C
trigger1 = ctrl
trigger2 = (stateno = 400 || stateno = 430) && movecontact

[State -1, Crouch light kick]
type = ChangeState
value = 430
triggerall = command = "a"
triggerall = statetype = C
trigger1 = ctrl
trigger2 = stateno = 400 && movecontact

[State -1, Crouch sweep]
type = ChangeState
value = 440
triggerall = command = "b"
triggerall = statetype = C
trigger1 = ctrl
trigger2 = (stateno = 400 || stateno = 430) && movecontact

;---------------------------------------------------------------------------
; Air attacks.
[State -1, Air light punch]
type = ChangeState
value = 600
triggerall = command = "x"
triggerall = statetype = A
trigger1 = ctrl

[State -1, Air strong punch]
type = ChangeState
value = 610
triggerall = command = "y"
triggerall = statetype = A
trigger1 = ctrl
trigger2 = stateno = 600 && movecontact

[State -1, Air light kick]
type = ChangeState
value = 630
triggerall = command = "a"
triggerall = statetype = A
trigger1 = ctrl

[State -1, Air strong kick]
type = ChangeState
value = 640
triggerall = command = "b"
triggerall = statetype = A
trigger1 = ctrl
trigger2 = (stateno = 600 || stateno = 630) && movecontact
