'use strict';
// The picture's size on the page: the largest whole-number scale that fits
// the space left for it; where not even twice fits (a phone), the picture
// fills the width or height available, still with crisp pixels.
window.zxLayout = function (stage) {
  let size = { width: 320, height: 240 };
  function fit() {
    const room = Math.min(stage.clientWidth / size.width, stage.clientHeight / size.height);
    const scale = room >= 2 ? Math.floor(room) : Math.max(room, 0.25);
    const style = document.documentElement.style;
    style.setProperty('--scale', scale);
    style.setProperty('--width', size.width);
    style.setProperty('--height', size.height);
  }
  addEventListener('resize', fit);
  fit();
  return {
    // The game's display mode, in game pixels.
    show(width, height) {
      size = { width, height };
      fit();
    },
  };
};
