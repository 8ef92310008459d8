// The play: the packing shown unfolded from its first placement to its
// last, one placement a frame at the speed control's pace, then held. Its
// clock is view.mjs's; the page's wiring hands it the module and the view
// (startPlay).
import * as views from "./view.mjs";

const speed = document.getElementById("speed");
const notice = document.getElementById("notice");

// What the play needs of the page: the module (`morvane`), the view's
// `state()` and `setState(value)`, `paint()` (false when it failed),
// `setModuleView(step)`, `announce(text)`, `stopTimer()`, and `played()`,
// which the address and the view hear when a play ends on the whole packing.
let page = null;
// A play under way: how many frames it has, when it started, the frame
// shown and the state it ends in; `held` while paused.
let unfolding = null;
// Whether the visitor chose a speed, which then holds for every play.
let speedChosen = false;

export function startPlay(given) {
  page = given;
  speed.addEventListener("input", changeSpeed);
}

// Whether a play is under way, paused or not; whether it is moving.
export function playing() {
  return unfolding !== null;
}

export function moving() {
  return unfolding !== null && !unfolding.held;
}

// Ends a play where it stands, as a new view does.
export function stop() {
  unfolding = null;
}

// The tool's GIF's pace for the packing shown, in the speed control,
// unless the visitor chose another.
export function showDefaultSpeed() {
  if (!speedChosen) {
    speed.value = String(defaultSpeed());
  }
}

function defaultSpeed() {
  return Math.max(1, page.morvane._MorvaneUnfoldSpeed());
}

function playSpeed() {
  return views.wholeNumber(speed.value, 1, views.kFastestSpeed);
}

// Plays the current packing from its first placement to its last, one
// placement a frame at the speed asked for, then holds it; the live view
// stays paused there. Rectangles that were not placed add no frame.
export function start() {
  const current = page.state();
  if (current === "stopped" || current === "refused") {
    return;
  }
  page.stopTimer();
  if (playSpeed() === null) {
    speed.value = String(defaultSpeed());
  }
  const after = current === "fixed" ? "fixed"
              : current === "playing" || current === "held" ? unfolding.after : "paused";
  unfolding = { frames: page.morvane._MorvanePlacements(), start: performance.now(),
                after: after, held: false, shown: 0 };
  notice.textContent = "";
  page.setState("playing");
  page.announce("Playing the packing.");
  // The first frame at once, so that what is shown is always the play's.
  unfold(performance.now());
}

export function hold() {
  unfolding.held = true;
  page.setState("held");
}

export function resume() {
  // On from the step shown, which the arrows may have moved.
  const frame = Math.max(1, page.morvane._MorvanePlaced());
  unfolding.held = false;
  unfolding.start = views.startFor(performance.now(), frame, playSpeed() || 1);
  unfolding.shown = 0;
  page.setState("playing");
  unfold(performance.now());
}

function unfold(now) {
  if (!moving()) {
    return;
  }
  if (unfolding.frames === 0) {
    finish();
    return;
  }
  const frame = views.framesShown(now - unfolding.start, playSpeed() || 1, unfolding.frames);
  if (frame !== unfolding.shown) {
    unfolding.shown = frame;
    page.setModuleView(page.morvane._MorvanePlacementStep(frame));
    if (!page.paint()) {
      return;
    }
  }
  if (frame < unfolding.frames) {
    requestAnimationFrame(unfold);
  } else {
    finish();
  }
}

function finish() {
  const after = unfolding.after;
  unfolding = null;
  page.played();
  page.setModuleView(views.kAllSteps);
  if (page.paint()) {
    page.setState(after);
    page.announce("Played.");
  }
}

function changeSpeed() {
  const perSecond = playSpeed();
  if (perSecond === null) {
    return;
  }
  speedChosen = true;
  if (moving()) {
    unfolding.start = views.startFor(performance.now(), Math.max(unfolding.shown, 1), perSecond);
  }
}
