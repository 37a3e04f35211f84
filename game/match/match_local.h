// match: what only the match folder (and its benchmark) uses. The layered
// drawing of one game-loop frame is its own function so that a frame can be
// drawn and timed without running the loop around it; the side totals of the
// match start are their own step so that they can be checked without loading
// players; the music's frame step is shared by the game loop and the
// continue screen's own loop.
#ifndef KORVA_GAME_MATCH_MATCH_LOCAL_H
#define KORVA_GAME_MATCH_MATCH_LOCAL_H

// Draws one frame of the scene layer by layer at the camera position (camX,
// camY) without presenting it, with the fight screen when showFight; on
// skipped frames only the bar smoothing and the announcer run. Also moves the
// intro-skip bars and the combo counters on unless paused.
void MatchDrawScene(int camX, int camY, int showFight, int paused);

// The side totals of both sides for the set-up in Game (line-ups, match
// kind, fight definition): wins needed, draws allowed, life scale and the
// life recovery of turns and survival matches.
void MatchSideTotalsSet();
// Draws a fight screen element with text in place of its own for this draw
// only (the element keeps its stored text). The record's index or -1.
int FightDrawText(ElemDef *def, int layer, int x, int y, char *text);

// One frame of the stage's music: it follows the window focus and fades
// while paused; outside a post-match screen (postMatch 0) it also follows the
// match-wide "nomusic".
void MatchMusicFollow(int postMatch);

#endif
