// SPDX-License-Identifier: MIT
// The page's side of the program: the title bar, the canvas that is Picture1 and its size on the
// screen, the buttons, the input queue the program's pumps read, and the end. The program
// (PageWindow) calls in through page_library.js.

var ZavethPage = (function () {
  // The picture's size, its frame's width and the title's margin, written into the page when it
  // was built, as its title and its style were: the page has its shape before the program has
  // started.
  var facts = JSON.parse(document.getElementById('PageFacts').textContent);
  var pictureWidth = facts.pictureWidth;
  var pictureHeight = facts.pictureHeight;
  // Where each field of an input goes, from the program when it starts (setUp).
  var inputLayout = null;
  // Two presses of the primary button this close in time and place make a double-click. The
  // page cannot read the desktop's setting; this is the common default. A finger lands less
  // exactly than a mouse.
  var doubleClickMs = 500;
  var doubleClickDistance = { mouse: 5, other: 16 };
  var canvas = document.getElementById('Picture1');
  var context = canvas.getContext('2d', { alpha: false });
  var firstFrame = document.getElementById('FirstFrame');
  var pictureBorder = document.getElementById('PictureBorder');
  var titleBar = document.getElementById('TitleBar');
  var titleText = document.getElementById('TitleText');
  var buttons = Array.from(document.querySelectorAll('#Controls button'));
  var status = document.getElementById('Status');
  // Every listener goes with the end of the program.
  var listening = new AbortController();
  // Each frame at its own size, and, while the picture is scaled down, at the canvas's size.
  var frames = [];
  var scaled = [];
  var shown = -1;
  var queue = [];
  var leftPressedInside = false;
  var lastPress = null;
  var ended = false;
  // What the picture shows, as its name tells assistive technology: set when it changes, never
  // with each frame.
  var pictureName = 'An opposed two-cylinder engine in section, ';
  var motionNames = {
    forwards: 'turning forwards',
    backwards: 'turning backwards',
    stopped: 'standing still',
    ended: 'standing still: the program has ended',
  };
  var ratioWatch = null;

  // The program's turn comes back through a message to itself: unlike a timer, a message is not
  // held back by the browser's minimum delay for nested timers.
  var channel = new MessageChannel();
  var resume = null;
  channel.port1.onmessage = function () {
    var wakeUp = resume;
    resume = null;
    if (wakeUp && !ended) wakeUp();
  };

  // Frame 1 is on the screen once the browser has loaded its image (the image's own handler
  // marks it then), or once the program has shown it, whichever comes first.
  function markFirstFrame() {
    if (performance.getEntriesByName('zaveth-first-frame').length === 0)
      performance.mark('zaveth-first-frame');
  }

  // The page's style sheet lays the page out, before any script runs: the picture at the
  // largest whole number of device pixels per frame pixel that fits, centred, its corner on a
  // whole device pixel; where no whole number fits, scaled down to the room there is. The script
  // only gives the canvas as many pixels as the picture takes on the screen, and corrects what
  // the style sheet cannot know: a device pixel ratio it has no rule for, and a font wider than
  // the one it reckons the title with.

  // The canvas holds the frames at their own size where each frame pixel covers a square of whole
  // device pixels; else the frames scaled down to the picture's device pixels, each the average
  // of the frame pixels it covers.
  function matchCanvas(box) {
    var ratio = window.devicePixelRatio || 1;
    var width = Math.round(box.width * ratio);
    if (width <= 0) return;
    var whole = width >= pictureWidth && width % pictureWidth === 0;
    pictureBorder.classList.toggle('smooth', !whole);
    if (whole) setCanvasSize(pictureWidth, pictureHeight);
    else setCanvasSize(width, Math.max(1, Math.round((width * pictureHeight) / pictureWidth)));
  }

  function setCanvasSize(width, height) {
    if (canvas.width === width && canvas.height === height) return;
    // A new size clears the canvas, and the scaled frames were for the old one.
    canvas.width = width;
    canvas.height = height;
    scaled = [];
    if (shown >= 0) draw(shown);
  }

  // The smallest step, in whole CSS pixels, that is also whole in device pixels: on its grid the
  // picture's corner falls on whole device pixels (the page's build writes the same steps into
  // its style for the common ratios).
  function alignmentStep(ratio) {
    for (var step = 1; step < 64; ++step)
      if (Math.abs(step * ratio - Math.round(step * ratio)) < 1e-9) return step;
    return 1;
  }

  // A ratio the style sheet has no rule for (a zoom of the page's, an unusual screen) is given
  // to it here; a change of ratio without a resize (the window moved to another screen) too.
  function correctRatio() {
    var ratio = window.devicePixelRatio || 1;
    var root = document.documentElement;
    root.style.removeProperty('--ratio');
    root.style.removeProperty('--grain');
    var styled = parseFloat(getComputedStyle(root).getPropertyValue('--ratio'));
    if (Math.abs(styled - ratio) > 1e-9) {
      root.style.setProperty('--ratio', String(ratio));
      root.style.setProperty('--grain', alignmentStep(ratio) + 'px');
    }
    if (ratioWatch) ratioWatch.removeEventListener('change', correct);
    ratioWatch = window.matchMedia('(resolution: ' + ratio + 'dppx)');
    ratioWatch.addEventListener('change', correct);
  }

  // Where the title's font is wider than the style sheet reckons, its letters are made smaller
  // until it fits, on one line or spread over several; they are never made larger.
  function correctTitle() {
    titleText.style.removeProperty('font-size');
    var room = titleBar.clientWidth - 2 * facts.titleMargin;
    var spread = getComputedStyle(titleText).display === 'flex';
    var texts = Array.from(titleText.querySelectorAll('.text'));
    var width = function () {
      if (!spread) return titleText.scrollWidth;
      return Math.max.apply(null, texts.map(function (text) {
        return text.getBoundingClientRect().width;
      }));
    };
    var measured = width();
    if (measured <= room) return;
    var size = parseFloat(getComputedStyle(titleText).fontSize);
    size = Math.floor((2 * size * room) / measured) / 2;
    for (; size > 1; size -= 0.5) {
      titleText.style.fontSize = size + 'px';
      if (width() <= room) return;
    }
  }

  function correct() {
    correctRatio();
    correctTitle();
  }

  // A frame scaled down to the canvas's size. Each device pixel is the average of the frame
  // pixels it covers, weighed by how much of each it covers. The sums are whole numbers (a
  // frame pixel is `width` long across and `height` long down), so the result is exact.
  function scaleDown(frame, width, height) {
    var across = coverage(frame.width, width);
    var down = coverage(frame.height, height);
    var source = frame.data;
    var rows = new Float64Array(frame.height * width * 3);
    for (var y = 0; y < frame.height; ++y) {
      for (var i = 0; i < width; ++i) {
        var sums = (y * width + i) * 3;
        across[i].forEach(function (part) {
          var from = (y * frame.width + part.at) * 4;
          for (var c = 0; c < 3; ++c) rows[sums + c] += part.weight * source[from + c];
        });
      }
    }
    var total = frame.width * frame.height;
    var result = new ImageData(width, height);
    for (var j = 0; j < height; ++j) {
      for (var x = 0; x < width; ++x) {
        var to = (j * width + x) * 4;
        for (var colour = 0; colour < 3; ++colour) {
          var sum = 0;
          for (var k = 0; k < down[j].length; ++k)
            sum += down[j][k].weight * rows[(down[j][k].at * width + x) * 3 + colour];
          result.data[to + colour] = Math.floor((2 * sum + total) / (2 * total));
        }
        result.data[to + 3] = 255;
      }
    }
    return result;
  }

  // The source pixels each of `target` pixels covers, when `source` pixels are shrunk to
  // `target`: their index and the length covered, where a source pixel is `target` long.
  function coverage(source, target) {
    var parts = [];
    for (var i = 0; i < target; ++i) {
      var start = i * source;
      var end = start + source;
      var covered = [];
      for (var at = Math.floor(start / target); at * target < end; ++at)
        covered.push({ at: at, weight: Math.min(end, (at + 1) * target) - Math.max(start, at * target) });
      parts.push(covered);
    }
    return parts;
  }

  function draw(slot) {
    var frame = frames[slot];
    if (canvas.width !== pictureWidth) {
      if (!scaled[slot]) scaled[slot] = scaleDown(frame, canvas.width, canvas.height);
      frame = scaled[slot];
    }
    context.putImageData(frame, 0, 0);
  }

  // Where an event lies on the picture, in frame pixels from its top-left corner, whatever the
  // picture's size on the screen.
  function pictureAt(event) {
    var box = canvas.getBoundingClientRect();
    return {
      x: ((event.clientX - box.left) * pictureWidth) / box.width,
      y: ((event.clientY - box.top) * pictureHeight) / box.height,
    };
  }

  function isInside(at) {
    return at.x >= 0 && at.y >= 0 && at.x < pictureWidth && at.y < pictureHeight;
  }

  // The character a key types decides, never the key: "+" from the keypad or from any layout's
  // main keys is "+". Esc has no character; it is the character 27.
  function onKeyDown(event) {
    if (event.isComposing) return;
    // Shortcuts of the browser stay the browser's; AltGr, which some systems report as Ctrl+Alt,
    // types characters.
    if ((event.ctrlKey || event.metaKey) && !event.getModifierState('AltGraph')) return;
    // A button reached with Tab is pressed with Space or Enter.
    if (buttons.indexOf(event.target) >= 0 && (event.key === ' ' || event.key === 'Enter')) return;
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

  // A button sends its key's character; like a key, it acts at the end of the frame's delay.
  // A press keeps the focus where it was, so that Space goes on being the program's key, not
  // the button's.
  function listenToButton(button, options) {
    var code = Number(button.dataset.code);
    var release = function () {
      button.classList.remove('pressed');
    };
    button.addEventListener('mousedown', function (event) { event.preventDefault(); }, options);
    button.addEventListener('pointerdown', function () { button.classList.add('pressed'); }, options);
    ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
      button.addEventListener(type, release, options);
    });
    button.addEventListener('click', function () { queue.push({ kind: 'key', code: code }); }, options);
  }

  function showMotion(motion) {
    var name = pictureName + motionNames[motion];
    if (canvas.getAttribute('aria-label') !== name) canvas.setAttribute('aria-label', name);
  }

  // The program stays suspended where it ended: no timer, message or listener is left that could
  // run it again.
  function end() {
    ended = true;
    listening.abort();
    channel.port1.close();
    queue = [];
    buttons.forEach(function (button) {
      button.disabled = true;
    });
    document.body.classList.add('ended');
    showMotion('ended');
    status.textContent =
      'Zaveth Engine has ended (Esc or a double-click ends it). Reload the page to start it again.';
    performance.mark('zaveth-ended');
  }

  function listen() {
    var options = { signal: listening.signal };
    window.addEventListener('keydown', onKeyDown, options);
    canvas.addEventListener('pointerdown', onPointerDown, options);
    canvas.addEventListener('pointermove', onPointerMove, options);
    canvas.addEventListener('pointerup', onPointerUp, options);
    canvas.addEventListener('pointercancel', function () { leftPressedInside = false; }, options);
    canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); }, options);
    canvas.addEventListener('dblclick', function (event) { event.preventDefault(); }, options);
    buttons.forEach(function (button) {
      listenToButton(button, options);
    });
  }

  // The script runs: the line for browsers without it goes.
  status.textContent = '';
  // The browser tells the picture's size after each layout that changes it, before it paints.
  new ResizeObserver(function (entries) {
    matchCanvas(entries[entries.length - 1].contentRect);
  }).observe(pictureBorder);
  // After the first paint, which shows the page as the style sheet has laid it out.
  requestAnimationFrame(function () {
    setTimeout(correct, 0);
  });
  window.addEventListener('resize', correctTitle);

  return {
    // The program has started: the page hears input from now on.
    setUp: function (given) {
      inputLayout = given.input;
      listen();
    },
    inputLayout: function () {
      return inputLayout;
    },
    takeFrame: function (slot, rgba, width, height) {
      frames[slot] = new ImageData(new Uint8ClampedArray(rgba.buffer), width, height);
    },
    // The program's frames replace frame 1 of the page, with the same pixels.
    showFrame: function (slot) {
      if (shown === -1) {
        markFirstFrame();
        firstFrame.remove();
      }
      shown = slot;
      draw(slot);
    },
    // The program's motion after each pass: 'forwards', 'backwards' or 'stopped'.
    showMotion: showMotion,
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
