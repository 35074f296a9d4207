// Microblog pages: long posts stay readable in narrow columns.
(function () {
  var items = document.querySelectorAll(".list li");
  for (var i = 0; i < items.length; i++) items[i].style.wordBreak = "break-word";
})();
