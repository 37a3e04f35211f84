; Ember's commands and her state -1 entries.
;
; Buttons: x light punch, y strong punch, a light kick, b strong kick,
; c taunt, x+a throw. Every command below leads to one state, named in the
; [State -1] entry that tests it; the hold commands at the end are the ones
; the common states ask about.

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

;-| Super |--------------------------------------------------------------
[Command]
name = "inferno"
command = ~D, DF, F, D, DF, F, x
time = 30

[Command]
name = "inferno"
command = ~D, DF, F, D, DF, F, y
time = 30

;-| Specials |-----------------------------------------------------------
[Command]
name = "rising_flame"
command = ~F, D, DF, x
time = 20

[Command]
name = "rising_flame"
command = ~F, D, DF, y
time = 20

[Command]
name = "flame"
command = ~D, DF, F, x

[Command]
name = "flame"
command = ~D, DF, F, y

;-| Movement |-----------------------------------------------------------
[Command]
name = "run"
command = F, F
time = 10

[Command]
name = "hop_back"
command = B, B
time = 10

;-| Throw and taunt |----------------------------------------------------
[Command]
name = "throw"
command = x+a

[Command]
name = "taunt"
command = c

;-| Air normals (up held while the button goes down, kept a little while
;   so that the jump has left the ground) |------------------------------
[Command]
name = "air_x"
command = /$U, x
buffer.time = 15

[Command]
name = "air_y"
command = /$U, y
buffer.time = 15

[Command]
name = "air_a"
command = /$U, a
buffer.time = 15

[Command]
name = "air_b"
command = /$U, b
buffer.time = 15

;-| Crouching normals |--------------------------------------------------
[Command]
name = "crouch_x"
command = /$D, x

[Command]
name = "crouch_y"
command = /$D, y

[Command]
name = "crouch_a"
command = /$D, a

[Command]
name = "crouch_b"
command = /$D, b

;-| Standing normals (also the air normals once in the air) |-----------
[Command]
name = "x"
command = x

[Command]
name = "y"
command = y

[Command]
name = "a"
command = a

[Command]
name = "b"
command = b

;-| Held directions and the recovery the common states ask about |------
[Command]
name = "recovery"
command = x+y
time = 1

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

;========================================================================
[Statedef -1]

; Super: the inferno, with a full power bar.
[State -1, inferno]
type = ChangeState
value = 3000
triggerall = command = "inferno"
triggerall = power >= 1000
trigger1 = statetype != A
trigger1 = ctrl
trigger2 = stateno = [200, 460]
trigger2 = movecontact

; Rising flame uppercut.
[State -1, rising flame]
type = ChangeState
value = 1100
triggerall = command = "rising_flame"
trigger1 = statetype != A
trigger1 = ctrl
trigger2 = stateno = [200, 460]
trigger2 = movecontact

; Flame projectile, one on screen at a time.
[State -1, flame]
type = ChangeState
value = 1000
triggerall = command = "flame"
triggerall = numprojid(1000) = 0
trigger1 = statetype != A
trigger1 = ctrl
trigger2 = stateno = [200, 460]
trigger2 = movecontact

; Run forward.
[State -1, run]
type = ChangeState
value = 100
triggerall = command = "run"
trigger1 = statetype = S
trigger1 = ctrl

; Hop back.
[State -1, hop back]
type = ChangeState
value = 105
triggerall = command = "hop_back"
trigger1 = statetype = S
trigger1 = ctrl

; Throw attempt.
[State -1, throw]
type = ChangeState
value = 800
triggerall = command = "throw"
trigger1 = statetype = S
trigger1 = ctrl

; Taunt.
[State -1, taunt]
type = ChangeState
value = 195
triggerall = command = "taunt"
trigger1 = statetype = S
trigger1 = ctrl

; Crouching normals: down held while the button goes down.
; A light punch repeats itself late in the punch, unless its button ends a
; special move's motion: that move comes out once the punch is over.
[State -1, crouch light punch]
type = ChangeState
value = 400
triggerall = command = "crouch_x"
trigger1 = statetype != A
trigger1 = ctrl
trigger2 = stateno = 400
trigger2 = time > 6
trigger2 = command != "rising_flame"

[State -1, crouch strong punch]
type = ChangeState
value = 410
triggerall = command = "crouch_y"
trigger1 = statetype != A
trigger1 = ctrl
trigger2 = stateno = 400
trigger2 = movecontact

[State -1, crouch light kick]
type = ChangeState
value = 430
triggerall = command = "crouch_a"
trigger1 = statetype != A
trigger1 = ctrl
trigger2 = stateno = 400
trigger2 = movecontact

[State -1, crouch sweep]
type = ChangeState
value = 440
triggerall = command = "crouch_b"
trigger1 = statetype != A
trigger1 = ctrl
trigger2 = stateno = [400, 430]
trigger2 = movecontact

; Standing normals.
[State -1, light punch]
type = ChangeState
value = 200
triggerall = command = "x"
trigger1 = statetype = S
trigger1 = ctrl
trigger2 = stateno = 200
trigger2 = time > 6
trigger2 = command != "flame" && command != "rising_flame"

[State -1, strong punch]
type = ChangeState
value = 210
triggerall = command = "y"
trigger1 = statetype = S
trigger1 = ctrl
trigger2 = stateno = [200, 230]
trigger2 = movecontact

[State -1, light kick]
type = ChangeState
value = 230
triggerall = command = "a"
trigger1 = statetype = S
trigger1 = ctrl
trigger2 = stateno = 200
trigger2 = movecontact

[State -1, strong kick]
type = ChangeState
value = 240
triggerall = command = "b"
trigger1 = statetype = S
trigger1 = ctrl
trigger2 = stateno = [200, 230]
trigger2 = movecontact

; Air normals: the air buttons, or the plain buttons once in the air.
[State -1, air light punch]
type = ChangeState
value = 600
triggerall = statetype = A
triggerall = ctrl
trigger1 = command = "air_x"
trigger2 = command = "x"

[State -1, air strong punch]
type = ChangeState
value = 610
triggerall = statetype = A
triggerall = ctrl
trigger1 = command = "air_y"
trigger2 = command = "y"

[State -1, air light kick]
type = ChangeState
value = 630
triggerall = statetype = A
triggerall = ctrl
trigger1 = command = "air_a"
trigger2 = command = "a"

[State -1, air strong kick]
type = ChangeState
value = 640
triggerall = statetype = A
triggerall = ctrl
trigger1 = command = "air_b"
trigger2 = command = "b"
