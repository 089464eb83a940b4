<?TEMPLATE parent: templates/frame.cs ?>
<html>
<head>
<meta name="page" content="home">
</head>
<body class='home'>
<h1><?cs var:localize("messages.title") ?></h1>
<p><?cs var:localize("messages.welcome") ?></p>
<p><?cs var:localize("messages.current_action:" + current_action) ?></p>
</body>
</html>
