'use strict';
// The touch controls: each button holds its key while a finger is on it; a
// finger that slides onto another button lets go of the first and presses
// the second. The top row's choices follow the game's screen.
window.zxTouch = (function () {
  const touchScreen = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;

  // The controls of play, each with its place in the layout (layout.css):
  // [label, key code, place].
  const controls = [
    ['Climb', 'KeyA', 'climb'], ['Reverse', 'Space', 'reverse'], ['Thrust', 'ShiftRight', 'thrust'],
    ['Fire', 'Enter', 'fire'], ['Descend', 'KeyZ', 'descend'], ['Hyperspace', 'KeyH', 'hyperspace'],
    ['Smart bomb', 'Tab', 'bomb'], ['Quit (hold)', 'Escape', 'quit'],
  ];
  const choicePlaces = ['c1', 'c2', 'c3', 'c4'];
  // The top row on each screen, [label, key code] (null: full screen or
  // back to the window, whichever the game is not in), and the keys that
  // take the game from one screen to the next.
  const choices = {
    start: [['Full screen', 'Enter'], ['Window', 'KeyC'], ['Quit', 'Escape']],
    title: [['Continue', 'Space']],
    play: [['Pause', 'KeyP'], ['New game', 'F12'], null],
    replay: [null],
  };
  const nextScreen = { start: { Enter: 'title', KeyC: 'title' }, title: { Space: 'play', Escape: 'play' } };

  // The buttons into panel; keys.down(code) and keys.up(code) press and let
  // go of a key, keys.running() says whether the game takes keys. Touches
  // on stage (the picture) do nothing, and zoom nothing either.
  function attach(panel, stage, keys) {
    panel.hidden = !touchScreen;
    document.documentElement.classList.toggle('touch', touchScreen);
    const make = (place, kind) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.place = place;
      button.style.gridArea = place;
      if (kind) button.className = kind;
      panel.append(button);
      return button;
    };
    const choiceButtons = choicePlaces.map((place) => make(place, 'choice'));
    for (const [label, code, place] of controls) {
      const button = make(place);
      button.textContent = label;
      button.dataset.code = code;
    }

    let screen = 'start';
    let fullscreen = false;
    function label() {
      choiceButtons.forEach((button, i) => {
        const choice = i < choices[screen].length ? choices[screen][i] ?? (fullscreen ? ['Window', 'F3'] : ['Full screen', 'F1'])
          : ['', ''];
        button.textContent = choice[0];
        button.dataset.code = choice[1];
      });
    }
    label();

    // Each button held, with the key it pressed (its label may change
    // under the finger) and how many fingers hold it.
    const holds = new Map();
    const fingers = new Map();  // touch identifier -> the button under it, or null
    function press(button) {
      const hold = holds.get(button);
      if (hold) {
        hold.fingers += 1;
      } else if (button.dataset.code) {
        holds.set(button, { code: button.dataset.code, fingers: 1 });
        button.classList.add('held');
        keys.down(button.dataset.code);
      }
    }
    function lift(button, all = false) {
      const hold = holds.get(button);
      if (!hold) return;
      hold.fingers = all ? 0 : hold.fingers - 1;
      if (hold.fingers > 0) return;
      holds.delete(button);
      button.classList.remove('held');
      keys.up(hold.code);
    }
    const buttonAt = (touch) => {
      const button = document.elementFromPoint(touch.clientX, touch.clientY)?.closest('button');
      return button && panel.contains(button) ? button : null;
    };

    // The document's touches, not the panel's: the panel has no box of its
    // own (its buttons are the page grid's), and the browser sends moves
    // only to where a listener has one.
    document.addEventListener('touchstart', (event) => {
      const mine = [...event.changedTouches].filter((touch) => panel.contains(touch.target));
      if (mine.length === 0) return;
      event.preventDefault();
      if (!keys.running()) return;
      for (const touch of mine) {
        const button = buttonAt(touch);
        fingers.set(touch.identifier, button);
        if (button) press(button);
      }
    }, { passive: false });
    document.addEventListener('touchmove', (event) => {
      for (const touch of event.changedTouches) {
        if (!fingers.has(touch.identifier)) continue;
        event.preventDefault();
        const was = fingers.get(touch.identifier);
        const now = buttonAt(touch);
        if (now === was) continue;
        fingers.set(touch.identifier, now);
        if (was) lift(was);
        if (now) press(now);
      }
    }, { passive: false });
    const end = (event) => {
      for (const touch of event.changedTouches) {
        if (!fingers.has(touch.identifier)) continue;
        event.preventDefault();
        const was = fingers.get(touch.identifier);
        fingers.delete(touch.identifier);
        if (was) lift(was);
      }
    };
    document.addEventListener('touchend', end, { passive: false });
    document.addEventListener('touchcancel', end, { passive: false });
    // A double tap or a pinch on the picture zooms nothing (Safari, which
    // zooms past touch-action, sends these).
    stage.addEventListener('touchend', (event) => event.preventDefault());
    for (const element of [panel, stage]) element.addEventListener('gesturestart', (event) => event.preventDefault());

    return {
      // A run begins: a game on its start screen, or a replay (a live game
      // watched is one).
      run(kind) {
        screen = kind === 'replay' || kind === 'live' ? 'replay' : 'start';
        label();
      },
      // Every key pressed for the game, from any control: the screen it
      // leads to.
      pressed(code) {
        const next = nextScreen[screen]?.[code];
        if (next) {
          screen = next;
          label();
        }
      },
      displayMode(full) {
        fullscreen = full;
        label();
      },
      // Every button let go (the player left the page).
      releaseAll() {
        for (const button of [...holds.keys()]) lift(button, true);
        fingers.clear();
      },
    };
  }

  return { touchScreen, attach };
})();
