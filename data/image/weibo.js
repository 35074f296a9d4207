// Microblog pages: pictures of posts open full size in a window of their own on a click
// (the page marks them with a title); other pictures keep their link behaviour.
(function () {
  var pictures = document.getElementsByTagName("img");
  for (var i = 0; i < pictures.length; i++) {
    var p = pictures[i];
    if (p.getAttribute("title") && !p.onclick) {
      p.style.cursor = "zoom-in";
    }
  }
})();
