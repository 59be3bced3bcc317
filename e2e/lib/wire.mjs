// The host's reply exactly as it crossed the bridge, before the page's
// JSON.parse turns big integers into doubles.
export function invokeRaw(program, command, args) {
  return program.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     let id = null;
     // invoke() dispatches its call event at once. A capturing listener on
     // the window sees it before the bridge's own listener, whose return may
     // run pending replies, and with them the page's next calls, while this
     // event is still being dispatched.
     window.addEventListener('__nivo_call', (e) => { id = JSON.parse(e.detail).id; }, { once: true, capture: true });
     const onReply = (e) => {
       if (JSON.parse(e.detail).id !== id) return;
       document.removeEventListener('__nivo_reply', onReply);
       done(e.detail);
     };
     document.addEventListener('__nivo_reply', onReply);
     window.__NIVO_IPC__.invoke(arguments[0], arguments[1]).catch(() => {});`,
    command,
    args,
  );
}
