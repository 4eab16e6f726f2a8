// SPDX-License-Identifier: MIT
// The page's side of the program: the title bar, the canvas that is Picture1, the input queue the
// program's pumps read, and the end. The program (PageWindow) calls in through page_library.js.

var ZavethPage = (function () {
  // What the program hands over when it starts (setUp): the title, the picture's and the title
  // bar's sizes, the frame's colour and where each field of an input goes.
  var facts = null;
  var frameWidth = 0;
  var frameHeight = 0;
  // Two presses of the primary button this close in time and place make a double-click. The
  // page cannot read the desktop's setting; this is the common default. A finger lands less
  // exactly than a mouse.
  var doubleClickMs = 500;
  var doubleClickDistance = { mouse: 5, other: 16 };

  var canvas = document.getElementById('Picture1');
  var context = canvas.getContext('2d', { alpha: false });
  var whole = document.getElementById('Morvane_Zaveth');
  var pictureFrame = document.getElementById('PictureFrame');
  var titleBar = document.getElementById('TitleBar');
  var titleText = document.getElementById('TitleText');
  var status = document.getElementById('Status');
  // Every listener goes with the end of the program.
  var listening = new AbortController();
  var frames = [];
  var shown = -1;
  var queue = [];
  var leftPressedInside = false;
  var lastPress = null;
  var ended = false;

  // The program's turn comes back through a message to itself: unlike a timer, a message is not
  // held back by the browser's minimum delay for nested timers.
  var channel = new MessageChannel();
  var resume = null;
  channel.port1.onmessage = function () {
    var wakeUp = resume;
    resume = null;
    if (wakeUp && !ended) wakeUp();
  };

  // Each frame pixel covers a whole square of device pixels: factor × factor, the whole factor
  // nearest the device pixel ratio, so that the picture is never smeared between device pixels.
  // At a fractional ratio (1.25, 1.5, a zoomed page) the picture is therefore a little smaller or
  // larger than its size in CSS pixels. The frame around the picture is as wide in frame pixels as
  // on the desktop, so that the picture's corner lies on a device pixel whenever the frame's does.
  function fitToDevicePixels() {
    var ratio = window.devicePixelRatio || 1;
    var unit = Math.max(1, Math.round(ratio)) / ratio;
    canvas.style.width = frameWidth * unit + 'px';
    canvas.style.height = frameHeight * unit + 'px';
    var border = facts.pictureFrame * unit + 'px';
    pictureFrame.style.borderWidth = border + ' ' + border + ' 0';
    fitTitle();
    alignToDevicePixels();
    if (ended) return;
    window
      .matchMedia('(resolution: ' + ratio + 'dppx)')
      .addEventListener('change', fitToDevicePixels, { once: true, signal: listening.signal });
  }

  // Centred in the page, the picture can fall between device pixels, and the browser would then
  // spread each frame pixel's edge over two of them: the whole moves by less than a step to the
  // nearest step that is whole in CSS pixels, in device pixels, and in the browsers' layout unit
  // of 1/64 CSS pixel (at a ratio of 1.5, steps of 2 CSS pixels, 3 device pixels).
  function alignmentStep(ratio) {
    for (var devicePixels = 1; devicePixels < 200; ++devicePixels) {
      var step = devicePixels / ratio;
      if (Math.abs(step * 64 - Math.round(step * 64)) < 0.01) return Math.max(1, step);
    }
    return 1;
  }

  function alignToDevicePixels() {
    var grain = alignmentStep(window.devicePixelRatio || 1);
    whole.style.left = '0px';
    whole.style.top = '0px';
    var box = canvas.getBoundingClientRect();
    whole.style.left = Math.round(box.left / grain) * grain - box.left + 'px';
    whole.style.top = Math.round(box.top / grain) * grain - box.top + 'px';
  }

  // The whole title on one line: its font shrinks until it fits the bar. The text's width grows
  // with the font's size, so one measure gives the size, and the loop only corrects rounding.
  function fitTitle() {
    var largest = 15;
    titleText.style.fontSize = largest + 'px';
    var room = titleBar.clientWidth - 2 * facts.titleMargin;
    var width = titleText.scrollWidth;
    if (width <= room) return;
    var size = Math.max(4, Math.floor((2 * largest * room) / width) / 2);
    titleText.style.fontSize = size + 'px';
    while (titleText.scrollWidth > room && size > 4) {
      size -= 0.5;
      titleText.style.fontSize = size + 'px';
    }
  }

  // Where an event lies on the picture, in frame pixels from its top-left corner.
  function pictureAt(event) {
    var box = canvas.getBoundingClientRect();
    return {
      x: ((event.clientX - box.left) * frameWidth) / box.width,
      y: ((event.clientY - box.top) * frameHeight) / box.height,
    };
  }

  function isInside(at) {
    return at.x >= 0 && at.y >= 0 && at.x < frameWidth && at.y < frameHeight;
  }

  // The character a key types decides, never the key: "+" from the keypad or from any layout's
  // main keys is "+". Esc has no character; it is the character 27.
  function onKeyDown(event) {
    if (event.isComposing) return;
    // Shortcuts of the browser stay the browser's; AltGr, which some systems report as Ctrl+Alt,
    // types characters.
    if ((event.ctrlKey || event.metaKey) && !event.getModifierState('AltGraph')) return;
    var codes = [];
    if (event.key === 'Escape') codes.push(27);
    else if (Array.from(event.key).length === 1)
      for (var i = 0; i < event.key.length; ++i) codes.push(event.key.charCodeAt(i));
    if (codes.length === 0) return;
    // Space would scroll the page, "/" and "'" open Firefox's quick find.
    event.preventDefault();
    codes.forEach(function (code) {
      queue.push({ kind: 'key', code: code });
    });
  }

  // A press on the picture captures the pointer: the drag's moves count wherever it goes, also
  // past the picture's edges, where the coordinates turn negative or exceed the picture.
  function onPointerDown(event) {
    var at = pictureAt(event);
    if (event.isPrimary && event.button === 0) {
      var distance =
        event.pointerType === 'mouse' ? doubleClickDistance.mouse : doubleClickDistance.other;
      if (
        lastPress &&
        event.timeStamp - lastPress.time < doubleClickMs &&
        Math.abs(event.clientX - lastPress.x) <= distance &&
        Math.abs(event.clientY - lastPress.y) <= distance
      ) {
        lastPress = null;
        leftPressedInside = false;
        queue.push({ kind: 'doubleClick' });
        return;
      }
      lastPress = { time: event.timeStamp, x: event.clientX, y: event.clientY };
      leftPressedInside = isInside(at);
    }
    canvas.setPointerCapture(event.pointerId);
    // A touch screen must not scroll or zoom the page instead.
    event.preventDefault();
  }

  function onPointerMove(event) {
    var at = pictureAt(event);
    if (!isInside(at) && !canvas.hasPointerCapture(event.pointerId)) return;
    queue.push({ kind: 'move', x: at.x, y: at.y });
  }

  // A click is a press and a release of the primary button both on the picture.
  function onPointerUp(event) {
    if (!event.isPrimary || event.button !== 0) return;
    var pressed = leftPressedInside;
    leftPressedInside = false;
    if (pressed && isInside(pictureAt(event))) queue.push({ kind: 'click' });
  }

  // The program stays suspended where it ended: no timer, message or listener is left that could
  // run it again.
  function end() {
    ended = true;
    listening.abort();
    channel.port1.close();
    queue = [];
    document.body.classList.add('ended');
    status.textContent =
      'Zaveth Engine has ended (Esc or a double-click ends it). Reload the page to start it again.';
    performance.mark('zaveth-ended');
  }

  function listen() {
    var options = { signal: listening.signal };
    window.addEventListener('keydown', onKeyDown, options);
    window.addEventListener('resize', alignToDevicePixels, options);
    canvas.addEventListener('pointerdown', onPointerDown, options);
    canvas.addEventListener('pointermove', onPointerMove, options);
    canvas.addEventListener('pointerup', onPointerUp, options);
    canvas.addEventListener('pointercancel', function () { leftPressedInside = false; }, options);
    canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); }, options);
    canvas.addEventListener('dblclick', function (event) { event.preventDefault(); }, options);
  }

  // The page takes its shape from the program's facts, and only then hears input.
  function setUp(given) {
    facts = given;
    frameWidth = facts.pictureWidth;
    frameHeight = facts.pictureHeight;
    canvas.width = frameWidth;
    canvas.height = frameHeight;
    pictureFrame.style.borderColor = facts.frameColour;
    titleBar.style.padding = facts.titlePadding + 'px ' + facts.titleMargin + 'px';
    titleText.textContent = facts.title;
    fitToDevicePixels();
    listen();
  }

  return {
    setUp: setUp,
    inputLayout: function () {
      return facts.input;
    },
    takeFrame: function (slot, rgba, width, height) {
      frames[slot] = new ImageData(new Uint8ClampedArray(rgba.buffer), width, height);
    },
    showFrame: function (slot) {
      if (shown === -1) performance.mark('zaveth-first-frame');
      shown = slot;
      context.putImageData(frames[slot], 0, 0);
    },
    yieldThen: function (wakeUp) {
      resume = wakeUp;
      channel.port2.postMessage(null);
    },
    nextInput: function () {
      return queue.shift();
    },
    end: end,
  };
})();
