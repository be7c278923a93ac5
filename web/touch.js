'use strict';
// The touch controls: each button holds its key while a finger is on it.
window.zxTouch = (function () {
  const touchScreen = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;

  // Choices on top, then climb and descend for the left thumb, the rest for
  // the right: [label, key code, class].
  const layout = [
    ['Full screen', 'Enter', 'choice'], ['Window', 'KeyC', 'choice'], ['Continue', 'Space', 'choice'],
    ['Pause', 'KeyP', 'choice'],
    ['Climb', 'KeyA'], ['Reverse', 'Space'], ['Thrust', 'ShiftRight'], ['Fire', 'Enter'],
    ['Descend', 'KeyZ'], ['Hyperspace', 'KeyH'], ['Smart bomb', 'Tab'], ['Quit (hold)', 'Escape'],
  ];

  // The buttons into panel; keys.down(code) and keys.up(code) press and let
  // go of a key, keys.running() says whether the game takes keys.
  function attach(panel, keys) {
    panel.hidden = !touchScreen;
    for (const [label, code, kind] of layout) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.dataset.code = code;
      if (kind) button.className = kind;
      panel.append(button);
    }

    const fingers = new Map();  // button -> how many fingers hold it
    function release(button) {
      fingers.delete(button);
      button.classList.remove('held');
      keys.up(button.dataset.code);
    }
    for (const button of panel.querySelectorAll('button')) {
      button.addEventListener('touchstart', (event) => {
        event.preventDefault();
        if (!keys.running()) return;
        const n = (fingers.get(button) ?? 0) + event.changedTouches.length;
        if (!fingers.has(button)) {
          button.classList.add('held');
          keys.down(button.dataset.code);
        }
        fingers.set(button, n);
      });
      const lift = (event) => {
        event.preventDefault();
        if (!fingers.has(button)) return;
        const n = fingers.get(button) - event.changedTouches.length;
        if (n > 0) fingers.set(button, n);
        else release(button);
      };
      button.addEventListener('touchend', lift);
      button.addEventListener('touchcancel', lift);
    }
    return {
      // Every button let go (the player left the page).
      releaseAll() {
        for (const button of [...fingers.keys()]) release(button);
      },
    };
  }

  return { touchScreen, attach };
})();
