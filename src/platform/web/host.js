// The page's default host: what the development host does on desktop. It logs every message
// the game sends and answers a rewarded-video request ("Reward...") after a 2 s "video" by
// calling the receiver's GetAndroidMsg with the same key. A page embedding the game for real
// sets Module.host to its own object with the same invoke(text) before the game starts.
(function () {
  var receiver = 'AndroidMsgReceiver';
  var answerDelayMs = 2000;
  window.TycoonDevHost = {
    invoke: function (text) {
      console.log('host <- ' + text);
      if (String(text).indexOf('Reward') === 0) {
        setTimeout(function () {
          console.log('host -> ' + receiver + '.GetAndroidMsg(' + text + ')');
          Module.teHostCall(receiver, 'GetAndroidMsg', text);
        }, answerDelayMs);
      }
    },
  };
})();
