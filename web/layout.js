'use strict';
// The picture's size on the page: the largest whole number of device pixels
// a game pixel that fits the room left for the picture (at 150 % a game
// pixel is then 3 or 4 device pixels wide, never 4 and 5 in turn); where
// not even one fits, the largest size that does. Its corner sits on a whole
// device pixel, so that every game pixel comes out the same.
window.zxLayout = function (stage) {
  let size = { width: 320, height: 240 };
  function fit() {
    const ratio = devicePixelRatio || 1;
    const room = stage.getBoundingClientRect();
    const fits = Math.min(room.width * ratio / size.width, room.height * ratio / size.height);
    const scale = fits >= 1 ? Math.floor(fits) : Math.max(fits, 0.25);
    const width = (scale * size.width) / ratio;
    const height = (scale * size.height) / ratio;
    const corner = (start, space, length) => Math.round((start + (space - length) / 2) * ratio) / ratio - start;
    // (a transform, unlike a box, is not rounded to a 64th of a pixel)
    const style = document.documentElement.style;
    style.setProperty('--game-width', `${size.width}px`);
    style.setProperty('--game-height', `${size.height}px`);
    style.setProperty('--picture-scale', scale / ratio);
    style.setProperty('--picture-left', `${corner(room.left, room.width, width)}px`);
    style.setProperty('--picture-top', `${corner(room.top, room.height, height)}px`);
  }
  addEventListener('resize', fit);
  new ResizeObserver(fit).observe(stage);
  fit();
  return {
    // The game's display mode, in game pixels.
    show(width, height) {
      size = { width, height };
      fit();
    },
  };
};
