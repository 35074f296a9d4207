// Microblog pages: a picture that fails to load is hidden instead of showing a broken mark.
(function () {
  var pictures = document.querySelectorAll(".list img");
  for (var i = 0; i < pictures.length; i++) {
    pictures[i].addEventListener("error", function () { this.style.display = "none"; });
  }
})();
