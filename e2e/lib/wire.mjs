// The host's reply exactly as it crossed the bridge, before the page's
// JSON.parse turns big integers into doubles.
export function invokeRaw(program, command, args) {
  return program.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     let id = null;
     // The bridge dispatches the call synchronously inside invoke(), so the
     // next call event is this one; its id picks out the matching reply.
     document.addEventListener('__nivo_call', (e) => { id = JSON.parse(e.detail).id; }, { once: true });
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
